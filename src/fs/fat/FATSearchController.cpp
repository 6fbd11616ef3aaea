/*
 * Scans the sectors of a sweep for FAT structures and turns them into scored candidate volumes.
 * SearchBlock passes sectors to ExamineSector, which tries a boot sector, then a FAT start, then a
 * directory sector, in that order. Boot sectors and folder heads create or credit candidates in
 * candidates_. FAT starts only credit candidates whose boot sector registered them in fatStarts_.
 * EndSearch attaches volume labels, CollectPartitions scores the survivors and hands them over,
 * and BuildDirectoryTree later reads folders_, which CollectPartitions leaves in place.
 */
#include "fs/fat/FATSearchController.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

#include "fs/FileNode.h"
#include "fs/ScanOptions.h"
#include "fs/ScanStatistics.h"
#include "fs/WorkerPump.h"
#include "fs/fat/FATBootSector.h"
#include "fs/fat/FATCandidates.h"
#include "fs/fat/FATDirEntry.h"
#include "fs/fat/FATDirectoryBuilder.h"
#include "fs/fat/FATDirectorySector.h"
#include "fs/fat/FATTable.h"
#include "raw/FileTypeTable.h"
#include "storage/IStorageDev.h"
#include "storage/RingView.h"

namespace {

// Caps one device read, and so the size of blockBuffer_, when the block is not in the ring.
constexpr uint64_t kMaxReadSectors = 6144;
// Every cluster size FAT allows, up to 64 KiB.
constexpr uint32_t kFolderClusterSizes[] = {1, 2, 4, 8, 16, 32, 64, 128};

// Points for FAT copies seen at their expected starts: 50 for both, 46 for one, 15 for none.
int64_t FatPoints(uint32_t flags) {
  const bool first = flags & FAT_EVIDENCE_FIRST_FAT;
  const bool second = flags & FAT_EVIDENCE_SECOND_FAT;
  return first && second ? 50 : (first || second) ? 46 : 15;
}

// FAT32 scores its primary and backup boot sectors like FatPoints scores the two FATs. FAT12/16
// have no backup, so a boot sector gives 50 and none gives 15; the two scores together reach at
// most 100.
int64_t BootPoints(int type, uint32_t flags) {
  if (type == FS_FAT32) {
    const bool primary = flags & FAT_EVIDENCE_FAT32_BOOT;
    const bool backup = flags & FAT_EVIDENCE_FAT32_BACKUP_BOOT;
    return primary && backup ? 50 : (primary || backup) ? 46 : 15;
  }
  return flags & (FAT_EVIDENCE_FAT12_BOOT | FAT_EVIDENCE_FAT16_BOOT) ? 50 : 15;
}

// Whether ExamineSector can find anything in the sector, from its first 64
// bytes (which every engine reads): a boot sector names two FATs at byte
// 16, every FAT begins with 0xFF in bytes 1 and 2, and a directory sector
// opens with a plausible entry. Most sectors of file data are none.
bool MayBeOfInterest(const uint8_t* s) {
  // Only the ring path uses this filter; ExamineSector still applies its own tests to whatever
  // passes.
  return s[0] != 0 && (s[16] == 2 || (s[1] == 0xFF && s[2] == 0xFF) || MayStartDirectorySector(s));
}

}  // namespace

CFATSearchController::CFATSearchController() = default;

CFATSearchController::~CFATSearchController() = default;

bool CFATSearchController::SupportsFileSystem(int fileSystemType) const {
  return fileSystemType == FS_FAT12 || fileSystemType == FS_FAT16 || fileSystemType == FS_FAT32;
}

uint64_t CFATSearchController::DeviceSectors() { return device_ ? device_->GetSectorCount() : 0; }

int CFATSearchController::SearchBlock(uint64_t firstSector, uint64_t sectorCount, ScanStatistics* statistics) {
  const uint64_t deviceSectors = DeviceSectors();
  if (firstSector >= deviceSectors) return 1;
  // Clamps the block to the device end; for example, first sector 990 with 64 sectors on a
  // 1000-sector device examines 10.
  sectorCount = std::min(sectorCount, deviceSectors - firstSector);
  // The sweep's ring holds the block: look at it where it lies.
  if (const ByteSpan view = qm::RingView(device_, firstSector, sectorCount); !view.empty()) {
    for (uint64_t i = 0; i < sectorCount; ++i) {
      if (MayBeOfInterest(view.data() + i * kSectorSize))
        ExamineSector(firstSector + i, view.Slice(i * kSectorSize, kSectorSize), statistics);
    }
    return 1;
  }
  // The whole block in one read (served by the sweep's cache); sector by
  // sector when that fails, so that the readable sectors still count.
  for (uint64_t done = 0; done < sectorCount;) {
    // A failed chunk is retried one sector at a time into the start of blockBuffer_, so one bad
    // sector does not hide its readable neighbours.
    const uint64_t n = std::min(kMaxReadSectors, sectorCount - done);
    const uint64_t first = firstSector + done;
    blockBuffer_.resize(n * kSectorSize);
    if (device_->ReadSectors(blockBuffer_.data(), first, n)) {
      for (uint64_t i = 0; i < n; ++i) {
        ExamineSector(first + i, ByteSpan(blockBuffer_.data() + i * kSectorSize, kSectorSize), statistics);
      }
    } else {
      for (uint64_t i = 0; i < n; ++i) {
        if (device_->ReadSectors(blockBuffer_.data(), first + i, 1))
          ExamineSector(first + i, ByteSpan(blockBuffer_.data(), kSectorSize), statistics);
      }
    }
    // The return value is 1 on every path, whether or not any sector could be read.
    done += n;
  }
  return 1;
}

void CFATSearchController::ExamineSector(uint64_t sector, ByteSpan bytes, ScanStatistics* statistics) {
  // A zero first byte rules out all three kinds of sector tested below.
  if (bytes.U8At(0) == 0) return;
  // Two FATs (byte 16) before the signature at the sector's end: a boot
  // sector has both, and most sectors are told apart by the first.
  if (bytes.U8At(16) == 2 && bytes.U8At(510) == 0x55 && bytes.U8At(511) == 0xAA && BootSectorStep(sector, bytes)) {
    if (statistics) ++statistics->counters[STAT_FAT_BOOT_RECORDS];
    return;
  }
  // Reached also when BootSectorStep refused the sector, for example when boot records are not
  // searched, so that sector is still tried as a FAT or a directory.
  if (IsFatTableStart(bytes)) {
    FatStartStep(sector);
    return;
  }
  DirectoryStep(sector, bytes, statistics);
}

bool CFATSearchController::BootSectorStep(uint64_t sector, ByteSpan bytes) {
  if (!GetScanOptions().searchBootRecords) return false;
  const CFATBootSector boot(bytes);
  if (!boot.IsFat()) return false;
  const uint64_t deviceSectors = DeviceSectors();
  bool created = false;
  // The true argument to InsertCandidate registers where this volume's two FATs would begin, so
  // later FAT sectors can credit it.
  if (auto primary = MakeCandidateFromBootSector(sector, boot, false, deviceSectors)) {
    InsertCandidate(std::move(primary), true);
    created = true;
  }
  // A FAT32 boot sector may be the backup six sectors into its volume.
  if (boot.GetType() == FS_FAT32 && sector >= 6) {
    // The same boot bytes read as a backup place the volume six sectors earlier; if a candidate
    // with that base and cluster size exists, it only gains the backup flag.
    if (auto backup = MakeCandidateFromBootSector(sector - 6, boot, true, deviceSectors)) {
      created = true;
      if (CFATSearchedPartitionInfo* existing = FindCandidate(backup->unitBaseSector, backup->sectorsPerCluster)) {
        existing->evidenceFlags |= FAT_EVIDENCE_FAT32_BACKUP_BOOT;
      } else {
        InsertCandidate(std::move(backup), true);
      }
    }
  }
  return created;
}

void CFATSearchController::InsertCandidate(std::unique_ptr<CFATSearchedPartitionInfo> candidate,
                                           bool registerFatStarts) {
  // The raw pointer is taken before the move, because fatStarts_ keeps it and the map takes
  // ownership.
  CFATSearchedPartitionInfo* c = candidate.get();
  // candidates_ is a multimap, so one base sector can hold candidates with different cluster
  // sizes.
  candidates_.emplace(c->unitBaseSector, std::move(candidate));
  if (registerFatStarts) {
    const uint64_t firstFat = c->bootSector + c->reservedSectors;
    fatStarts_.emplace(firstFat, c);
    // Assumes the second FAT directly follows the first.
    fatStarts_.emplace(firstFat + c->sectorsPerFat, c);
  }
}

CFATSearchedPartitionInfo* CFATSearchController::FindCandidate(uint64_t unitBaseSector, uint32_t sectorsPerCluster) {
  const auto range = candidates_.equal_range(unitBaseSector);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second->sectorsPerCluster == sectorsPerCluster) return it->second.get();
  }
  return nullptr;
}

void CFATSearchController::FatStartStep(uint64_t sector) {
  const ScanOptions& options = GetScanOptions();
  const auto range = fatStarts_.equal_range(sector);
  for (auto it = range.first; it != range.second; ++it) {
    CFATSearchedPartitionInfo* c = it->second;
    const uint64_t firstFat = c->bootSector + c->reservedSectors;
    // One sector can be the first FAT of one candidate and the second FAT of another, so each
    // entry is matched against both positions.
    if (firstFat == sector) {
      c->evidenceFlags |= FAT_EVIDENCE_FIRST_FAT | (options.useFirstFat ? FAT_EVIDENCE_USE_FIRST_FAT : 0);
    } else if (firstFat + c->sectorsPerFat == sector) {
      c->evidenceFlags |= FAT_EVIDENCE_SECOND_FAT | (options.useSecondFat ? FAT_EVIDENCE_USE_SECOND_FAT : 0);
    }
  }
  // Each FAT start is credited once.
  fatStarts_.erase(range.first, range.second);
}

bool CFATSearchController::DirectoryStep(uint64_t sector, ByteSpan bytes, ScanStatistics* statistics) {
  const DirectorySectorClass cls = ClassifyDirectorySector(bytes);
  if (cls.kind == DirectorySectorClass::kNotDirectory) return false;
  FolderEvidence evidence;
  evidence.sector = sector;
  if (cls.kind == DirectorySectorClass::kFolderHead) {
    FolderStep(sector, cls.selfCluster);
    evidence.selfCluster = cls.selfCluster;
    evidence.parentCluster = cls.parentCluster;
    if (statistics) ++statistics->counters[STAT_FAT_FOLDERS];
  } else if (statistics) {
    ++statistics->counters[STAT_FAT_FOLDER_PARTS];
  }
  // Both heads and parts are stored, keyed by absolute sector; the tree builder reads them through
  // folders_.
  folders_[sector] = evidence;
  if (statistics) statistics->counters[STAT_TOTAL_FILES] += cls.entryCount;
  GatherEntries(sector, bytes);
  return true;
}

void CFATSearchController::FolderStep(uint64_t sector, uint32_t selfCluster) {
  // A folder cannot live in clusters 0 or 1; such a "." names no data area.
  if (selfCluster < 2) return;
  uint32_t remembered[std::size(kFolderClusterSizes)];
  size_t rememberedCount = 0;
  for (uint32_t k : kFolderClusterSizes) {
    // For each cluster size k, the data area would start k * (self - 2) sectors before this one.
    // Example: sector 10000, self cluster 5, k = 8 gives offset 24 and data start 9976.
    const uint64_t offset = uint64_t{k} * (selfCluster - 2);
    if (offset > sector) continue;
    const uint64_t dataStart = sector - offset;
    if (CFATSearchedPartitionInfo* c = FindCandidate(dataStart, k)) {
      c->evidenceFlags |= FAT_EVIDENCE_FOLDER;
      ++c->matchedFolders;
      // The first cluster size that matches an existing candidate takes the folder, and no new
      // candidate is made.
      return;
    }
    remembered[rememberedCount++] = k;
  }
  const uint64_t deviceSectors = DeviceSectors();
  // With no match, a folder-based candidate is proposed for every cluster size that fits before
  // this sector. None registers FAT starts, because a folder says nothing about where the FATs
  // lie.
  for (size_t i = 0; i < rememberedCount; ++i) {
    const uint32_t k = remembered[i];
    if (auto c = MakeCandidateFromFolder(sector - uint64_t{k} * (selfCluster - 2), k, deviceSectors))
      InsertCandidate(std::move(c), false);
  }
}

void CFATSearchController::GatherEntries(uint64_t sector, ByteSpan bytes) {
  // Sixteen 32-byte entries fill one 512-byte sector; the first invalid entry ends the scan.
  for (size_t i = 0; i < 16; ++i) {
    const CFATDirEntry entry(bytes.Slice(i * kDirEntrySize, kDirEntrySize));
    if (!entry.IsValid(false)) return;
    if (entry.IsLongNameEntry() || entry.IsDirectory()) continue;
    if (entry.IsVolumeLabel()) {
      // A deleted label names no volume any more.
      if (!entry.IsDeleted() && !labels_.count(sector)) labels_[sector] = LabelEvidence{sector, entry.FormatShortName(true)};
      continue;
    }
    const uint32_t cluster = entry.GetFirstCluster();
    // A first cluster below 2 points to no data, so the entry is skipped.
    if (cluster < 2) continue;
    const int32_t type = GetFileTypeTable().CodeFromExtension(entry.GetShortExtension());
    // Only codes that fit the uint16_t field are kept; 0 or negative means the extension names no
    // carvable type.
    if (type > 0 && type <= 0xFFFF)
      fileEntries_.push_back(FileEntryEvidence{static_cast<uint16_t>(type), uint64_t{cluster} - 2, sector});
  }
}

void CFATSearchController::EndSearch() {
  for (auto& [base, c] : candidates_) {
    // Places the root directory after two FATs of sectorsPerFat sectors each.
    const uint64_t rootStart = c->bootSector + c->reservedSectors + 2 * uint64_t{c->sectorsPerFat};
    // Of the labels in the root directory's first sector (FAT12/16) or first
    // cluster (FAT32), the one at the highest sector names the volume.
    const uint64_t rootEnd = c->fileSystemType == FS_FAT32 ? rootStart + c->sectorsPerCluster : rootStart + 1;
    // The entry before lower_bound(rootEnd) is the label at the highest sector below rootEnd.
    // Example: FAT16 root at 600 gives rootEnd 601; a label at 600 is taken, and one at 599 fails
    // the rootStart test.
    auto it = labels_.lower_bound(rootEnd);
    if (it == labels_.begin()) continue;
    --it;
    // Labels are cut to at most 15 characters.
    if (it->first >= rootStart) c->volumeLabel = it->second.text.substr(0, 15);
  }
}

uint64_t CFATSearchController::CountIdentifiedFiles(const CFATSearchedPartitionInfo& c,
                                                   const CarvedStartLookup& carvedTypeAt) const {
  const uint64_t volumeEnd = c.bootSector + c.sectorCount;
  if (volumeEnd <= c.unitBaseSector || c.sectorsPerCluster == 0) return 0;
  // File entries whose first cluster lies beyond this count are ignored.
  const uint64_t clustersInVolume = (volumeEnd - c.unitBaseSector) / c.sectorsPerCluster;
  const uint64_t entriesEnd = c.unitBaseSector + c.sectorCount;
  // The binary search relies on fileEntries_ being in ascending sector order, which holds because
  // sectors are examined in order.
  auto it = std::lower_bound(fileEntries_.begin(), fileEntries_.end(), c.unitBaseSector,
                             [](const FileEntryEvidence& e, uint64_t s) { return e.sector < s; });
  uint64_t identified = 0;
  for (; it != fileEntries_.end() && it->sector < entriesEnd; ++it) {
    if (it->firstClusterIndex >= clustersInVolume) continue;
    // Example: base 10000, 8 sectors per cluster, cluster index 3 gives start sector 10024; the
    // entry counts when a carved file of the same type starts there.
    const uint64_t start = c.unitBaseSector + uint64_t{c.sectorsPerCluster} * it->firstClusterIndex;
    if (carvedTypeAt(start) == it->fileType) ++identified;
  }
  return identified;
}

void CFATSearchController::CollectPartitions(std::vector<CSearchedPartitionInfo*>& out) {
  // Carved files by start sector: the set itself when the iterator walks
  // one, else a copy made by walking the iterator once.
  const auto* setIterator = dynamic_cast<SetIterator*>(carvedFiles_);
  std::unordered_map<uint64_t, int32_t> walked;
  if (carvedFiles_ && !setIterator) {
    for (carvedFiles_->First(); !carvedFiles_->AtEnd(); carvedFiles_->Next()) {
      if (const CRawFileInfo* r = carvedFiles_->Current()) walked.emplace(r->startSector, r->fileType);
    }
  }
  const CarvedStartLookup carvedTypeAt = [&](uint64_t sector) -> int32_t {
    if (setIterator) {
      const CRawFileInfo* r = setIterator->Set()->Find(sector);
      return r ? r->fileType : -1;
    }
    const auto found = walked.find(sector);
    return found != walked.end() ? found->second : -1;
  };

  for (auto& [base, c] : candidates_) {
    const uint32_t flags = c->evidenceFlags;
    const bool structural = (flags & kFatBootEvidence) && (flags & kFatCopyEvidence);
    // A candidate survives with at least one matched folder, or with both boot and FAT-copy
    // evidence.
    if (c->matchedFolders == 0 && !structural) continue;
    c->evidenceScore = FatPoints(flags) + BootPoints(c->fileSystemType, flags);
    c->identifiedFiles = CountIdentifiedFiles(*c, carvedTypeAt);
    // Ownership passes to the caller; the emptied unique_ptr lets the clear below delete only the
    // rejected candidates.
    out.push_back(c.release());
  }
  // folders_ and labels_ are kept for BuildDirectoryTree and the getters; the other evidence is
  // dropped.
  candidates_.clear();
  fatStarts_.clear();
  fileEntries_.clear();
}

CFileNode* CFATSearchController::BuildDirectoryTree(CSearchedPartitionInfo* partition, IStorageDev* device,
                                                    int partitionIndex, const std::vector<int>* keepTypes,
                                                    const std::vector<int>* dropTypes, IDIRBuildCallback* callback) {
  // Partitions found by other engines fail this cast, and nullptr is returned.
  const auto* fat = dynamic_cast<const CFATSearchedPartitionInfo*>(partition);
  if (!fat || !device || !SupportsFileSystem(fat->fileSystemType)) return nullptr;
  CFATDirectoryBuilder builder(device, *fat, partitionIndex, folders_, carvedFiles_, keepTypes, dropTypes, callback);
  CFileNode* root = nullptr;
  // Build runs on a worker while this thread pumps; if the pump reports failure, no tree is
  // returned.
  if (!RunOnWorkerAndPump([&] { root = builder.Build(); })) return nullptr;
  return root;
}
