#include "fs/exfat/ExFATSearchController.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "fs/FileNode.h"
#include "fs/ScanOptions.h"
#include "fs/ScanStatistics.h"
#include "fs/WorkerPump.h"
#include "fs/exfat/ExFATCandidates.h"
#include "fs/exfat/ExFATDirectoryBuilder.h"
#include "fs/exfat/ExfatDirectorySector.h"
#include "storage/IStorageDev.h"
#include "storage/RingView.h"

namespace qm::exfat {

namespace {

constexpr uint64_t kMaxReadSectors = 6144;
constexpr size_t kMaxPlacements = 4;
constexpr uint8_t kFatStart[8] = {0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Whether ExamineSector can find anything in the sector, from its first 64
// bytes (which every engine reads): the start of a FAT, a boot sector's
// name at byte 3, or the opening of a directory sector. Most sectors of
// file data are none, and are turned away before the classifying.
bool MayBeOfInterest(const uint8_t* s) {
  return s[0] != 0 && (s[0] == kFatStart[0] || s[3] == 'E' || MayBeExfatDirectorySector(s));
}

int64_t Points(bool a, bool b) { return a && b ? 50 : (a || b) ? 46 : 15; }

}  // namespace

CExFATSearchController::CExFATSearchController() = default;

CExFATSearchController::~CExFATSearchController() = default;

uint64_t CExFATSearchController::DeviceSectors() { return device_ ? device_->GetSectorCount() : 0; }

int CExFATSearchController::SearchBlock(uint64_t firstSector, uint64_t sectorCount, ScanStatistics* statistics) {
  const uint64_t deviceSectors = DeviceSectors();
  if (firstSector >= deviceSectors) return 1;
  sectorCount = std::min(sectorCount, deviceSectors - firstSector);
  // Blocks come without gaps; should one be missing, what is held is
  // examined as it is.
  if (bufferedCount_ > 0 && bufferedFirst_ + bufferedCount_ != firstSector) ExamineBuffered(bufferedCount_, statistics);
  if (sectorCount > kLookaheadSectors) {
    if (const ByteSpan view = qm::RingView(device_, firstSector, sectorCount); !view.empty()) {
      ExamineView(view.data(), firstSector, sectorCount, statistics);
      return 1;
    }
  }
  if (bufferedCount_ == 0) bufferedFirst_ = firstSector;
  for (uint64_t done = 0; done < sectorCount;) {
    const uint64_t n = std::min(kMaxReadSectors, sectorCount - done);
    const size_t at = bufferedCount_ * kSectorSize;
    buffer_.resize(at + n * kSectorSize);
    uint8_t* into = buffer_.data() + at;
    // The whole piece in one read (served by the sweep's cache); sector by
    // sector when that fails, an unreadable sector reading as zeros.
    if (!device_->ReadSectors(into, firstSector + done, n)) {
      for (uint64_t i = 0; i < n; ++i) {
        if (!device_->ReadSectors(into + i * kSectorSize, firstSector + done + i, 1))
          std::memset(into + i * kSectorSize, 0, kSectorSize);
      }
    }
    bufferedCount_ += n;
    done += n;
    ExamineBuffered(bufferedCount_ > kLookaheadSectors ? bufferedCount_ - kLookaheadSectors : 0, statistics);
  }
  return 1;
}

void CExFATSearchController::ExamineView(const uint8_t* view, uint64_t first, uint64_t count,
                                         ScanStatistics* statistics) {
  // The sectors held back from the last block, with the first ones of this
  // block after them.
  if (bufferedCount_ > 0) {
    const uint64_t held = bufferedCount_;
    buffer_.insert(buffer_.end(), view, view + kLookaheadSectors * kSectorSize);
    bufferedCount_ += kLookaheadSectors;
    ExamineBuffered(held, statistics);
  }
  for (uint64_t i = 0; i + kLookaheadSectors < count; ++i) {
    if (!MayBeOfInterest(view + i * kSectorSize)) continue;
    const uint64_t available = std::min<uint64_t>(count - i, 1 + kLookaheadSectors);
    ExamineSector(first + i, ByteSpan(view + i * kSectorSize, available * kSectorSize), statistics);
  }
  // The last sectors wait for the next block, as in ExamineBuffered.
  buffer_.assign(view + (count - kLookaheadSectors) * kSectorSize, view + count * kSectorSize);
  bufferedFirst_ = first + count - kLookaheadSectors;
  bufferedCount_ = kLookaheadSectors;
}

void CExFATSearchController::ExamineBuffered(uint64_t end, ScanStatistics* statistics) {
  const ByteSpan all(buffer_.data(), bufferedCount_ * kSectorSize);
  for (uint64_t i = 0; i < end; ++i) {
    const uint64_t available = std::min<uint64_t>(bufferedCount_ - i, 1 + kLookaheadSectors);
    ExamineSector(bufferedFirst_ + i, all.Slice(i * kSectorSize, available * kSectorSize), statistics);
  }
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(end * kSectorSize));
  bufferedFirst_ += end;
  bufferedCount_ -= end;
}

void CExFATSearchController::ExamineSector(uint64_t sector, ByteSpan bytes, ScanStatistics* statistics) {
  if (bytes.U8At(0) == 0) return;
  if (bytes.Equals(0, kFatStart, sizeof(kFatStart))) {
    fatStarts_.insert(sector);
    return;
  }
  if (bytes.Equals(3, "EXFAT   ", 8)) {
    if (BootStep(sector, bytes) && statistics) ++statistics->counters[STAT_FAT_BOOT_RECORDS];
    return;
  }
  const ExfatDirectorySector d = ClassifyExfatDirectorySector(bytes);
  if (!d.IsDirectory()) return;
  ExfatDirectoryEvidence& e = directories_[sector];
  e.sets = d.sets;
  e.rootStart = d.IsRootStart();
  e.folderClusters = d.folderClusters;
  if (e.rootStart && d.hasLabel) labels_[sector] = d.label;
  for (const ExfatCarvableEntry& f : d.files) files_.push_back(ExfatFileEvidence{f.fileType, f.firstCluster, sector});
  if (statistics) {
    ++statistics->counters[e.rootStart ? STAT_FAT_FOLDERS : STAT_FAT_FOLDER_PARTS];
    statistics->counters[STAT_TOTAL_FILES] += d.sets;
  }
}

bool CExFATSearchController::BootStep(uint64_t sector, ByteSpan bytes) {
  if (!GetScanOptions().searchBootRecords) return false;
  ExfatBootRegion boot;
  if (!ParseExfatBootSector(bytes.Slice(0, kSectorSize), &boot)) return false;
  if (!CheckExfatBootRegion(device_, sector, boot)) return false;
  boots_.push_back(ExfatBootEvidence{sector, boot});
  AddCandidate(MakeCandidateFromBootRegion(sector, boot, false));
  // The same region twelve sectors on is the backup of the one here; seen
  // there, it stands for a volume that begins twelve sectors earlier.
  const uint64_t backupDistance = 12 * uint64_t{boot.SectorScale()};
  if (sector >= backupDistance) AddCandidate(MakeCandidateFromBootRegion(sector - backupDistance, boot, true));
  return true;
}

CExFATSearchedPartitionInfo* CExFATSearchController::FindCandidate(uint64_t bootSector, uint64_t unitBaseSector,
                                                                    uint32_t clusterSectors) {
  for (auto& c : candidates_) {
    if (c->bootSector == bootSector && c->unitBaseSector == unitBaseSector && c->sectorsPerCluster == clusterSectors)
      return c.get();
  }
  return nullptr;
}

void CExFATSearchController::AddCandidate(std::unique_ptr<CExFATSearchedPartitionInfo> candidate) {
  if (!candidate) return;
  if (CExFATSearchedPartitionInfo* existing =
          FindCandidate(candidate->bootSector, candidate->unitBaseSector, candidate->sectorsPerCluster)) {
    existing->evidenceFlags |= candidate->evidenceFlags;
    return;
  }
  candidates_.push_back(std::move(candidate));
}

void CExFATSearchController::EndSearch() {
  ExamineBuffered(bufferedCount_, nullptr);
  buffer_.clear();
  buffer_.shrink_to_fit();
  for (auto& c : candidates_) FindStructures(c.get());
  PlaceFromFolders();
}

void CExFATSearchController::FindStructures(CExFATSearchedPartitionInfo* c) const {
  if (c->fatSector != 0 && fatStarts_.count(c->fatSector)) c->evidenceFlags |= EXFAT_EVIDENCE_FAT;
  if (c->rootCluster >= 2) {
    const uint64_t rootSector = c->unitBaseSector + uint64_t{c->rootCluster - 2} * c->sectorsPerCluster;
    const auto it = directories_.find(rootSector);
    if (it != directories_.end() && it->second.rootStart) {
      c->evidenceFlags |= EXFAT_EVIDENCE_ROOT;
      const auto label = labels_.find(rootSector);
      if (label != labels_.end()) c->volumeLabel = label->second.substr(0, 15);
    }
  }
}

bool CExFATSearchController::FolderMatches(const CExFATSearchedPartitionInfo& c, uint32_t cluster) const {
  if (cluster < 2 || cluster - 2 >= c.clusterCount || c.sectorsPerCluster == 0) return false;
  // A folder's content begins with its cluster.
  return directories_.count(c.unitBaseSector + uint64_t{cluster - 2} * c.sectorsPerCluster) != 0;
}

void CExFATSearchController::PlaceFromFolders() {
  // Folders that no volume found so far explains.
  std::vector<uint32_t> unexplained;
  std::vector<uint64_t> starts;
  std::set<uint32_t> seen;
  for (const auto& entry : directories_) {
    const uint64_t sector = entry.first;
    for (uint32_t cluster : entry.second.folderClusters) {
      if (seen.count(cluster)) continue;
      const bool explained = std::any_of(candidates_.begin(), candidates_.end(), [&](const auto& c) {
        return sector >= c->bootSector && sector - c->bootSector < c->sectorCount && FolderMatches(*c, cluster);
      });
      if (!explained) {
        seen.insert(cluster);
        unexplained.push_back(cluster);
      }
    }
    // Directory content begins where a sector with entries follows one
    // without.
    if (sector == 0 || !directories_.count(sector - 1)) starts.push_back(sector);
  }
  if (unexplained.empty()) return;
  const uint64_t deviceSectors = DeviceSectors();
  for (const HeapPlacement& p : PlaceHeapFromFolders(unexplained, starts, kMaxPlacements)) {
    if (FindCandidate(0, p.heapSector, p.clusterSectors)) continue;
    std::unique_ptr<CExFATSearchedPartitionInfo> c =
        MakeCandidateFromFolders(p.heapSector, p.clusterSectors, deviceSectors);
    if (!c) continue;
    // The FAT is the nearest table start below the heap that has room for
    // an entry per cluster before it.
    const uint64_t fatSectors = (uint64_t{c->clusterCount} + 2) * 4 / kSectorSize + 1;
    for (auto it = fatStarts_.lower_bound(c->unitBaseSector); it != fatStarts_.begin();) {
      --it;
      if (*it + fatSectors <= c->unitBaseSector) {
        c->fatSector = *it;
        c->fatSectors = fatSectors;
        c->evidenceFlags |= EXFAT_EVIDENCE_FAT;
        break;
      }
    }
    // The root is the first directory with a bitmap and an up-case entry
    // at the start of one of its clusters.
    for (auto it = directories_.lower_bound(c->unitBaseSector); it != directories_.end(); ++it) {
      const uint64_t offset = it->first - c->unitBaseSector;
      if (!it->second.rootStart || offset % c->sectorsPerCluster != 0) continue;
      const uint64_t index = offset / c->sectorsPerCluster;
      if (index >= c->clusterCount) break;
      c->rootCluster = static_cast<uint32_t>(index + 2);
      c->evidenceFlags |= EXFAT_EVIDENCE_ROOT;
      const auto label = labels_.find(it->first);
      if (label != labels_.end()) c->volumeLabel = label->second.substr(0, 15);
      break;
    }
    candidates_.push_back(std::move(c));
  }
}

uint64_t CExFATSearchController::CountMatchedFolders(const CExFATSearchedPartitionInfo& c) const {
  uint64_t matched = 0;
  const auto first = directories_.lower_bound(c.bootSector);
  const uint64_t end = c.bootSector + c.sectorCount;
  const auto last = end < c.bootSector ? directories_.end() : directories_.lower_bound(end);
  for (auto it = first; it != last; ++it) {
    for (uint32_t cluster : it->second.folderClusters) matched += FolderMatches(c, cluster);
  }
  return matched;
}

uint64_t CExFATSearchController::CountIdentifiedFiles(const CExFATSearchedPartitionInfo& c) const {
  if (!carvedFiles_) return 0;
  // Carved files by start sector: the set itself when the iterator walks
  // one, else a copy made by walking the iterator once.
  const auto* setIterator = dynamic_cast<SetIterator*>(carvedFiles_);
  std::unordered_map<uint64_t, int32_t> walked;
  if (!setIterator) {
    for (carvedFiles_->First(); !carvedFiles_->AtEnd(); carvedFiles_->Next()) {
      if (const CRawFileInfo* r = carvedFiles_->Current()) walked.emplace(r->startSector, r->fileType);
    }
  }
  const uint64_t end = c.bootSector + c.sectorCount;
  uint64_t identified = 0;
  for (const ExfatFileEvidence& f : files_) {
    if (f.sector < c.unitBaseSector || f.sector >= end) continue;
    if (f.firstCluster < 2 || f.firstCluster - 2 >= c.clusterCount) continue;
    const uint64_t start = c.unitBaseSector + uint64_t{f.firstCluster - 2} * c.sectorsPerCluster;
    int32_t type = -1;
    if (setIterator) {
      if (const CRawFileInfo* r = setIterator->Set()->Find(start)) type = r->fileType;
    } else if (const auto it = walked.find(start); it != walked.end()) {
      type = it->second;
    }
    identified += type == f.fileType;
  }
  return identified;
}

void CExFATSearchController::CollectPartitions(std::vector<CSearchedPartitionInfo*>& out) {
  for (auto& c : candidates_) {
    c->matchedFolders = CountMatchedFolders(*c);
    if (c->matchedFolders > 0) c->evidenceFlags |= EXFAT_EVIDENCE_FOLDER;
    const uint32_t flags = c->evidenceFlags;
    // A boot region alone names no volume: its FAT or root must be there,
    // or folders must agree with it.
    const bool structural = (flags & kExfatBootEvidence) && (flags & kExfatStructureEvidence);
    if (c->matchedFolders == 0 && !structural) continue;
    c->evidenceScore = Points(flags & EXFAT_EVIDENCE_FAT, flags & EXFAT_EVIDENCE_ROOT) +
                       Points(flags & EXFAT_EVIDENCE_MAIN_BOOT, flags & EXFAT_EVIDENCE_BACKUP_BOOT);
    c->identifiedFiles = CountIdentifiedFiles(*c);
    out.push_back(c.release());
  }
  candidates_.clear();
  files_.clear();
  fatStarts_.clear();
}

CFileNode* CExFATSearchController::BuildDirectoryTree(CSearchedPartitionInfo* partition, IStorageDev* device,
                                                      int partitionIndex, const std::vector<int>* keepTypes,
                                                      const std::vector<int>* dropTypes, IDIRBuildCallback* callback) {
  const auto* exfat = dynamic_cast<const CExFATSearchedPartitionInfo*>(partition);
  if (!exfat || !device) return nullptr;
  CExFATDirectoryBuilder builder(device, *exfat, partitionIndex, directories_, carvedFiles_, keepTypes, dropTypes,
                                 callback);
  CFileNode* root = nullptr;
  if (!RunOnWorkerAndPump([&] { root = builder.Build(); })) return nullptr;
  return root;
}

}  // namespace qm::exfat
