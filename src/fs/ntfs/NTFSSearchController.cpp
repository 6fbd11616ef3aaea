/*
 * Examines every sector the sweep hands over, block by block, and turns what it recognises into
 * evidence of where NTFS volumes begin. SearchBlock borrows or reads each block and holds back its
 * last sectors. It examines them once the next block arrives, through the seam buffer, so that
 * each sector is looked at together with the sectors after it. ExamineRange filters sectors by
 * their first bytes, and Examine hands them to the boot sector, FILE record, index block and log
 * page steps. Candidates live in candidates_, keyed by start sector and cluster size, and
 * EndSearch scores and prunes them. BeginSearch must run before SearchBlock, and the kept record
 * streams and MFT records feed BuildDirectoryTree.
 */
#include "fs/ntfs/NTFSSearchController.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <unordered_map>

#include "fs/FileNode.h"
#include "fs/ScanOptions.h"
#include "fs/WorkerPump.h"
#include "fs/ScanStatistics.h"
#include "fs/ntfs/FileRecordView.h"
#include "fs/ntfs/IndexBlock.h"
#include "fs/ntfs/NTFSDirectoryBuilder.h"
#include "fs/ntfs/NtfsBootSector.h"
#include "fs/ntfs/NtfsAttribute.h"
#include "fs/ntfs/NtfsFileTypes.h"
#include "fs/ntfs/RunList.h"
#include "fs/ntfs/ScannedFileRecord.h"
#include "storage/IStorageDev.h"
#include "storage/RingView.h"

namespace {

// A sector is examined with this many sectors counted from its start, so the last 15 sectors of a
// block wait for the next block.
constexpr uint64_t kLookaheadSectors = 16;
constexpr uint64_t kPrefetchSectors = 8;
constexpr uint64_t kRootFolder = 5;
constexpr int kLogFileNumber = 2;
constexpr int kAttrDefNumber = 4;
constexpr int kUpCaseNumber = 10;
constexpr int kMftNumber = 0;
constexpr int kMirrorNumber = 1;
constexpr uint64_t kMinimumOffset = 8;  // an index block lies at least this far into its volume

// Offsets of records 2, 4 and 10 from record 0, in sectors.
constexpr uint64_t kLogFileRecordOffset = 4;
constexpr uint64_t kAttrDefRecordOffset = 8;
constexpr uint64_t kUpCaseRecordOffset = 20;

// EndSearch keeps every candidate when there are at most this many; otherwise it keeps the first
// this many in the set's order, plus any later one that scores above 10.
constexpr size_t kKeepAllCandidates = 1000;
// When more than this many candidates are kept, those backed only by unmatched index blocks are
// dropped.
constexpr size_t kPruneAbove = 49;

// Reads the first four bytes in host order; memcpy avoids an unaligned load.
uint32_t Signature(const uint8_t* data) {
  uint32_t v;
  std::memcpy(&v, data, sizeof(v));
  return v;
}

// Puts the first character in the low byte, so on a little-endian host Tag("FILE") equals
// Signature of a sector that begins with F, I, L, E.
constexpr uint32_t Tag(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}

// The cluster size is guessed from the data size and the number of clusters the runs cover.
SystemFileEvidence SystemFileOf(uint64_t sector, const ScannedFileRecord& r) {
  return SystemFileEvidence{sector, r.dataRuns, GuessClusterSize(r.dataSize, TotalClusters(r.dataRuns))};
}

// The record of a list (ascending sectors) at exactly that sector, or the
// first one inside [first, end).
const SystemFileEvidence* FindAt(const std::vector<SystemFileEvidence>& list, uint64_t sector) {
  auto it = std::lower_bound(list.begin(), list.end(), sector,
                             [](const SystemFileEvidence& e, uint64_t s) { return e.sector < s; });
  return it != list.end() && it->sector == sector ? &*it : nullptr;
}

// Null for an empty list, or when the first entry at or after first lies at or past end.
const SystemFileEvidence* FindInside(const std::vector<SystemFileEvidence>& list, uint64_t first, uint64_t end) {
  auto it = std::lower_bound(list.begin(), list.end(), first,
                             [](const SystemFileEvidence& e, uint64_t s) { return e.sector < s; });
  return it != list.end() && it->sector < end ? &*it : nullptr;
}

}  // namespace

CNTFSSearchController::Keepers::Keepers(NtfsCandidateSet* candidates, std::vector<MftRecordEvidence>* mftRecords,
                                        bool useBitmapSize)
    : tracker(candidates, mftRecords, useBitmapSize),
      logFile(candidates),
      attrDef(ContentKeeper::ForAttrDef()),
      upCase(ContentKeeper::ForUpCase()) {}

CNTFSSearchController::CNTFSSearchController() = default;
CNTFSSearchController::~CNTFSSearchController() = default;

// A null device gives zero sectors, and the candidate set is told the same size.
void CNTFSSearchController::SetDevice(IStorageDev* device) {
  device_ = device;
  deviceSectors_ = device ? device->GetSectorCount() : 0;
  candidates_.SetDeviceSectors(deviceSectors_);
}

// Non-positive sizes are ignored, and the previous value stays.
void CNTFSSearchController::SetBlockSectors(int sectors) {
  if (sectors > 0) blockSectors_ = static_cast<uint64_t>(sectors);
}

// Each search gets fresh keepers and a zeroed seam of two halves: the previous block's tail before
// SeamMiddle, the current block's head after it. With the positions reset to 0, a first block at
// sector 0 counts as a continuation.
void CNTFSSearchController::BeginSearch() {
  const ScanOptions& options = GetScanOptions();
  searchBootRecords_ = options.searchBootRecords != 0;
  keepers_ = std::make_unique<Keepers>(&candidates_, &mftRecords_, options.useBitmapSize != 0);
  seam_.assign(2 * kSeamBytes, 0);
  blockFirst_ = blockEnd_ = nextExamine_ = recordPageResume_ = 0;
}

int CNTFSSearchController::SearchBlock(uint64_t first, uint64_t count, ScanStatistics* statistics) {
  // Without BeginSearch, a device or any sectors, the block is passed over; every path returns 1.
  if (!keepers_ || !device_ || count == 0) return 1;
  blockRecords_ = 0;
  // On a jump in the sweep, the held-back sectors are examined with data only up to the old block
  // end, and examination restarts at first.
  if (first != blockEnd_) {
    // Not the continuation of the last block: what was held back is
    // examined with the data there is.
    ExamineRange(blockEnd_, blockEnd_, SeamMiddle(), blockEnd_, statistics);
    nextExamine_ = first;
  }
  // The block where the sweep's ring holds it, else read here.
  const uint8_t* block = qm::RingView(device_, first, count).data();
  // Null when the ring doesn't hold this range; a failed read is examined as zeros rather than
  // stale bytes.
  if (!block) {
    if (ownBlock_.size() < count * kSectorSize) ownBlock_.resize(count * kSectorSize);
    if (!device_->ReadSectors(ownBlock_.data(), first, count)) std::memset(ownBlock_.data(), 0, count * kSectorSize);
    block = ownBlock_.data();
  }
  blockFirst_ = first;
  blockEnd_ = first + count;

  // The last sectors wait for the next block unless the device ends here.
  uint64_t end = blockEnd_;
  // Example: a block 0..6143 on a larger device gives end 6129, so sectors 6129 to 6143 wait; on
  // the device's last block, end is the block end.
  if (blockEnd_ < deviceSectors_) end = blockEnd_ > kLookaheadSectors - 1 ? blockEnd_ - (kLookaheadSectors - 1) : 0;
  // Sectors held back from the last block look into this one across the
  // seam: the last block's end and this block's start side by side.
  const uint64_t head = std::min<uint64_t>(count, kLookaheadSectors);
  // Example: the next block starts at 6144 with nextExamine_ at 6129. Its first 16 sectors go
  // after SeamMiddle, and sectors 6129 to 6143 are read from the seam's first half at base sector
  // 6144, each with 16 sectors available.
  if (nextExamine_ < first) {
    std::memcpy(SeamMiddle(), block, head * kSectorSize);
    ExamineRange(std::min(end, first), first + head, SeamMiddle(), first, statistics);
  }
  // Reached only when the block is longer than what was held back; the remainder is examined in
  // place.
  if (end > first) ExamineRange(end, blockEnd_, block, first, statistics);
  KeepSeam(block, count);
  if (statistics) statistics->counters[STAT_NTFS_LAST_BLOCK_RECORDS] = blockRecords_;
  return 1;
}

void CNTFSSearchController::KeepSeam(const uint8_t* block, uint64_t count) {
  // The seam's first half ends with the last kLookaheadSectors sectors seen.
  const size_t bytes = static_cast<size_t>(std::min<uint64_t>(count, kLookaheadSectors)) * kSectorSize;
  // Shifting by the copied size keeps the first half ending with the newest sectors, even when a
  // block is shorter than the lookahead.
  std::memmove(seam_.data(), seam_.data() + bytes, kSeamBytes - bytes);
  std::memcpy(SeamMiddle() - bytes, block + count * kSectorSize - bytes, bytes);
}

inline bool CNTFSSearchController::MayBeOfInterest(const uint8_t* data) const {
  // Only the first four bytes, byte 3 and whatever the two content keepers test are read here. A
  // sector failing every test still reaches the tracker in ExamineRange.
  const uint32_t signature = Signature(data);
  return signature == Tag("FILE") || signature == Tag("INDX") || signature == Tag("RSTR") ||
         signature == Tag("RCRD") || (searchBootRecords_ && (data[3] | 0x20) == 'n') ||
         keepers_->attrDef.MayKeep(data) || keepers_->upCase.MayKeep(data);
}

void CNTFSSearchController::ExamineRange(uint64_t end, uint64_t dataEnd, const uint8_t* base, uint64_t baseSector,
                                         ScanStatistics* statistics) {
  for (uint64_t s = nextExamine_; s < end; ++s) {
    // The data from s to dataEnd, capped at the lookahead, so a sector flushed at a jump sees
    // fewer sectors.
    const uint64_t available = std::min(kLookaheadSectors, dataEnd - s) * kSectorSize;
    // The offset is signed because, in the seam case, s lies before baseSector and data points
    // into the seam's first half.
    const uint8_t* data = base + static_cast<ptrdiff_t>(static_cast<int64_t>(s - baseSector) * kSectorSize);
    // The second cache line of a sector some way ahead: the content tests
    // read it in sectors that begin with zeros, too rarely for the
    // processor to fetch it on its own.
    if (s + kPrefetchSectors < dataEnd) __builtin_prefetch(data + kPrefetchSectors * kSectorSize + 64);
    if (MayBeOfInterest(data)) {
      Examine(s, data, available, statistics);
    } else {
      keepers_->tracker.ObserveOther(s);
    }
  }
  // max keeps nextExamine_ from moving back when a call covers nothing.
  nextExamine_ = std::max(nextExamine_, end);
}

void CNTFSSearchController::Examine(uint64_t sector, const uint8_t* data, size_t available,
                                    ScanStatistics* statistics) {
  const uint32_t signature = Signature(data);
  // The name at byte 3 before the whole test.
  if (searchBootRecords_ && (data[3] | 0x20) == 'n' && IsNtfsBootSector(data)) {
    BootSectorStep(sector, data);
    if (statistics) {
      ++statistics->counters[STAT_NTFS_BOOT_RECORDS];
      ++statistics->counters[STAT_NTFS_BOOT_RECORDS_RUNNING];
    }
  } else if (signature == Tag("RSTR") && IsRestartPage(data, available)) {
    keepers_->logFile.OnRestartPage(sector);
  } else if (signature == Tag("INDX")) {
    IndexBlockStep(sector, data, available);
  }
  // Every valid FILE record counts, extension records included.
  if (FileRecordStep(sector, data, available)) {
    ++blockRecords_;
    if (statistics) {
      ++statistics->counters[STAT_NTFS_FILE_RECORDS];
      ++statistics->counters[STAT_TOTAL_FILES];
      ++statistics->counters[STAT_NTFS_BLOCK_RECORDS];
    }
  }
  keepers_->attrDef.Examine(sector, data);
  keepers_->upCase.Examine(sector, data);
  // recordPageResume_ skips RCRD signatures that lie inside a page already kept, kLogPageSectors
  // from its start.
  if (signature == Tag("RCRD") && sector >= recordPageResume_ && IsRecordPage(data, available)) {
    keepers_->logFile.KeepRecordPage(sector);
    recordPageResume_ = sector + kLogPageSectors;
  }
}

void CNTFSSearchController::BootSectorStep(uint64_t sector, const uint8_t* data) {
  NtfsBootSectorInfo boot = ReadNtfsBootSector(ByteSpan(data, kSectorSize));
  const uint64_t total = boot.totalSectors;
  const uint32_t spc = boot.sectorsPerCluster;
  // Size is clamped to the device, and a start past the device end gives size 0; Make may return
  // null.
  auto fromBoot = [&](uint64_t start, uint32_t flag) {
    uint64_t size = start < deviceSectors_ ? std::min(total, deviceSectors_ - start) : 0;
    auto c = NtfsCandidateSet::Make(start, spc, size, flag);
    if (c) c->volumeSerial = boot.serial;
    return c;
  };

  // The sector as the copy in the last sector of a volume.
  if (total > 0 && sector >= total) {
    const uint64_t start = sector - total;
    auto copy = fromBoot(start, NTFS_EVIDENCE_BOOT_COPY);
    if (CSearchedNTFSPartitionInfo* existing = candidates_.Find(start, spc)) {
      existing->evidenceFlags |= NTFS_EVIDENCE_BOOT_COPY;
      bool sameVolume = copy && existing->sectorCount == copy->sectorCount && existing->volumeSerial == boot.serial;
      // A matching size and serial, or a primary boot sector already seen at start, settles it,
      // and no copy candidate is added.
      if (sameVolume || (existing->evidenceFlags & NTFS_EVIDENCE_BOOT_SECTOR)) {
        // Then the volume's first sector was not itself a copy.
        if (start >= total) candidates_.RemoveFlags(start - total, spc, NTFS_EVIDENCE_BOOT_COPY);
        return;
      }
      // Otherwise an unsized candidate takes its size from the copy.
      if (existing->sectorCount == 0 && copy) {
        existing->sectorCount = copy->sectorCount;
        existing->clusterCount = copy->clusterCount;
      }
    }
    candidates_.Add(std::move(copy));
  }

  // The sector as the first sector of a volume.
  auto primary = fromBoot(sector, NTFS_EVIDENCE_BOOT_SECTOR);
  if (!primary) return;
  // A primary boot sector overrides the serial and size of a candidate already at that start and
  // cluster size, such as one added from a copy or an index block.
  if (CSearchedNTFSPartitionInfo* existing = candidates_.Find(sector, spc)) {
    existing->evidenceFlags |= NTFS_EVIDENCE_BOOT_SECTOR;
    existing->volumeSerial = boot.serial;
    existing->sectorCount = primary->sectorCount;
    existing->clusterCount = primary->clusterCount;
    return;
  }
  candidates_.Add(std::move(primary));
}

bool CNTFSSearchController::FileRecordStep(uint64_t sector, const uint8_t* data, size_t available) {
  if (Signature(data) != Tag("FILE")) {
    keepers_->tracker.ObserveOther(sector);
    return false;
  }
  ScannedFileRecord record;
  {
    // The view applies the update sequence in place: it gets a copy, the
    // block is shared with the other engines.
    recordCopy_.assign(data, data + available);
    FileRecordView view(recordCopy_.data(), available, sector, nullptr);
    // Invalid records still reach the tracker, as null.
    if (!view.IsValid()) {
      keepers_->tracker.Observe(sector, nullptr);
      return false;
    }
    record = ReadScannedFileRecord(view);
  }
  // Extension records reach only the tracker, never the evidence lists or the record streams.
  if (!record.extension) KeepRecord(sector, record);
  keepers_->tracker.Observe(sector, &record);
  return true;
}

void CNTFSSearchController::KeepRecord(uint64_t sector, const ScannedFileRecord& r) {
  // The $INDEX_ROOT owner is preferred to the header number; either may be unknown.
  uint64_t folderNumber = r.indexRootOwner != kUnknownRecord ? r.indexRootOwner : r.headerNumber;
  // Folders other than the root are matched against index blocks seen before, and IndexBlockStep
  // matches later blocks against them, so either order pairs them.
  if (r.directory && r.hasIndexAllocation && folderNumber != kUnknownRecord && folderNumber != kRootFolder) {
    IndexedFolderEvidence folder{folderNumber, sector, r.indexRuns,
                                 GuessClusterSize(r.indexInitializedSize, TotalClusters(r.indexRuns)), r.lsn};
    recordStreams_.push_back(FileRecordRun{sector, 1});
    auto [lo, hi] = indexBlocks_.equal_range(folderNumber);
    for (auto it = lo; it != hi; ++it) MatchIndexBlock(it->second, folder);
    // The cap limits storing only; matching has already happened.
    if (indexedFolders_.size() < kEvidenceCap) indexedFolders_.emplace(folderNumber, std::move(folder));
    return;
  }
  // $LogFile, $AttrDef and $UpCase records go only to their lists and never into the record
  // streams; MFT and mirror records past the cap are dropped too.
  switch (r.systemNumber) {
    case kLogFileNumber:
      keepers_->logFile.OnLogFileRecord(SystemFileOf(sector, r));
      return;
    case kAttrDefNumber:
      if (keepers_->attrDefRecords.size() < kEvidenceCap) keepers_->attrDefRecords.push_back(SystemFileOf(sector, r));
      return;
    case kUpCaseNumber:
      if (keepers_->upCaseRecords.size() < kEvidenceCap) keepers_->upCaseRecords.push_back(SystemFileOf(sector, r));
      return;
    case kMftNumber:
    case kMirrorNumber:
      if (mftRecords_.size() >= kEvidenceCap) return;
      break;
    default:
      break;
  }
  // Records two sectors apart extend the last run: run {1000, 3} covers 1000, 1002 and 1004, so a
  // record at 1006 makes it {1000, 4}.
  if (!recordStreams_.empty() && sector == recordStreams_.back().firstSector + 2 * recordStreams_.back().count) {
    ++recordStreams_.back().count;
  } else {
    recordStreams_.push_back(FileRecordRun{sector, 1});
  }
  uint64_t firstCluster = 0;
  // Only non-resident files whose first cluster maps become file entries.
  if (r.directory || !r.hasData || r.dataResident || !MapVcn(r.dataRuns, 0, &firstCluster)) return;
  int32_t type = FileTypeOfName(r.firstName);
  // Types outside 1..0xFFFF are skipped, as the entry stores 16 bits.
  if (type > 0 && type <= 0xFFFF && fileEntries_.size() < kEvidenceCap) {
    fileEntries_.push_back(FileEntryEvidence{static_cast<uint16_t>(type), firstCluster, sector});
  }
}

void CNTFSSearchController::IndexBlockStep(uint64_t sector, const uint8_t* data, size_t available) {
  IndexBlockInfo info;
  // Unreadable blocks and blocks owned by the root folder give no evidence.
  if (!ReadIndexBlock(data, available, &info) || info.owner == kRootFolder) return;
  IndexBlockEvidence block{sector, info.owner, info.vcn};
  auto [lo, hi] = indexedFolders_.equal_range(info.owner);
  for (auto it = lo; it != hi; ++it) MatchIndexBlock(block, it->second);
  if (indexBlockCount_ < kEvidenceCap) {
    indexBlocks_.emplace(info.owner, block);
    ++indexBlockCount_;
  }
}

void CNTFSSearchController::MatchIndexBlock(const IndexBlockEvidence& block, const IndexedFolderEvidence& folder) {
  // The folder's cluster size, in sectors, turns the block's VCN into an offset from the volume
  // start.
  const uint64_t spc = folder.clusterSize;
  if (spc == 0) return;
  // Index VCNs count clusters, or sectors when a cluster is larger than
  // an index block.
  uint64_t vcnCluster = block.vcn, inCluster = 0;
  // Example: spc 16 above kIndexBlockSectors and VCN 35 give cluster 2, sector 3. If cluster 2
  // maps to LCN 100, the offset is 1603 and the volume starts 1603 sectors before the block.
  if (spc > kIndexBlockSectors) {
    vcnCluster = block.vcn / spc;
    inCluster = block.vcn % spc;
  }
  uint64_t lcn = 0;
  // Unmapped VCNs and offsets that would overflow are rejected.
  if (!MapVcn(folder.indexRuns, vcnCluster, &lcn) || lcn > (UINT64_MAX - inCluster) / spc) return;
  uint64_t offset = lcn * spc + inCluster;
  if (offset > block.sector || offset < kMinimumOffset) return;
  uint64_t start = block.sector - offset;
  // A known candidate counts one more matched folder; otherwise one is added with only the index
  // block flag and no size.
  if (CSearchedNTFSPartitionInfo* existing = candidates_.Find(start, static_cast<uint32_t>(spc))) {
    existing->evidenceFlags |= NTFS_EVIDENCE_INDEX_BLOCK;
    ++existing->matchedFolders;
    return;
  }
  candidates_.AddFlagsUnsized(start, static_cast<uint32_t>(spc), NTFS_EVIDENCE_INDEX_BLOCK);
}

void CNTFSSearchController::Evaluate(CSearchedNTFSPartitionInfo* c) {
  const uint64_t start = c->unitBaseSector;
  const uint32_t spc = c->sectorsPerCluster;
  // Unsized candidates are taken to run as far as SectorsToEnd gives.
  const uint64_t size = c->sectorCount != 0 ? c->sectorCount : candidates_.SectorsToEnd(start, spc);
  // ~0 marks an unknown MFT record sector.
  const bool mftKnown = c->mftRecordSector != ~0ull;
  auto pick = [&](const std::vector<SystemFileEvidence>& list, uint64_t offset) {
    // With a known MFT, a system record must sit at its fixed offset, e.g. $AttrDef at
    // mftRecordSector + 8; otherwise the first one inside the volume is taken.
    return mftKnown ? FindAt(list, c->mftRecordSector + offset) : FindInside(list, start, start + size);
  };
  const Keepers& k = *keepers_;
  // Counts are reset each evaluation, while the record sectors keep any earlier value when nothing
  // is found.
  c->logFileSectors = c->attrDefSectors = c->upCaseSectors = 0;
  if (const SystemFileEvidence* r = pick(k.logFile.LogFileRecords(), kLogFileRecordOffset)) {
    c->logFileRecordSector = r->sector;
    c->logFileSectors = k.logFile.CountRecordPageSectors(r->runs, start, spc);
  }
  if (const SystemFileEvidence* r = pick(k.attrDefRecords, kAttrDefRecordOffset)) {
    c->attrDefRecordSector = r->sector;
    c->attrDefSectors = k.attrDef.CountInFile(r->runs, start, spc);
  }
  if (const SystemFileEvidence* r = pick(k.upCaseRecords, kUpCaseRecordOffset)) {
    c->upCaseRecordSector = r->sector;
    c->upCaseSectors = k.upCase.CountInFile(r->runs, start, spc);
  }
  if (mftKnown) {
    const ScanOptions& options = GetScanOptions();
    c->useMftPosition = options.useMftPosition;
    c->requireMftPosition = options.requireMftPosition;
  }

  // Example: the boot sector and boot copy flags with 300 $UpCase sectors, and nothing else, score
  // 30.
  int64_t score = 0;
  for (uint32_t flag : {NTFS_EVIDENCE_BOOT_SECTOR, NTFS_EVIDENCE_BOOT_COPY, NTFS_EVIDENCE_MFT,
                        NTFS_EVIDENCE_MIRROR_ONLY, NTFS_EVIDENCE_RESTART_FIRST, NTFS_EVIDENCE_RESTART_SECOND}) {
    if (c->evidenceFlags & flag) score += 10;
  }
  if (c->evidenceFlags & NTFS_EVIDENCE_MFT_AND_MIRROR) score += 30;
  if (c->upCaseSectors >= 256) score += 10;
  if (c->logFileSectors >= 10000) score += 10;
  if (c->attrDefSectors >= 5) score += 10;
  c->evidenceScore = score;
}

uint64_t CNTFSSearchController::CountIdentifiedFiles(const CSearchedNTFSPartitionInfo& c) const {
  // Zero without carved files or file entries.
  if (!carvedFiles_ || fileEntries_.empty()) return 0;
  std::unordered_map<uint64_t, int32_t> carved;
  // Maps each carved file's start sector to its type; emplace keeps the first of duplicate starts.
  for (carvedFiles_->First(); !carvedFiles_->AtEnd(); carvedFiles_->Next()) {
    if (const CRawFileInfo* f = carvedFiles_->Current()) carved.emplace(f->startSector, f->fileType);
  }
  const uint64_t start = c.unitBaseSector;
  const uint64_t end = start + c.sectorCount;
  uint64_t count = 0;
  // The break relies on the entries being in ascending sector order.
  for (const FileEntryEvidence& e : fileEntries_) {
    if (e.sector < start) continue;
    if (e.sector >= end) break;
    // Skips clusters whose sector would overflow; a cluster size of 0 counts as 1 here.
    if (e.firstCluster > (UINT64_MAX - start) / std::max<uint32_t>(c.sectorsPerCluster, 1)) continue;
    // Example: start 2048, 8 sectors per cluster, first cluster 100 give 2848; a carved file there
    // of the same type counts.
    uint64_t fileStart = start + e.firstCluster * c.sectorsPerCluster;
    if (fileStart >= end) continue;
    auto it = carved.find(fileStart);
    if (it != carved.end() && it->second == e.fileType) ++count;
  }
  return count;
}

void CNTFSSearchController::EndSearch() {
  if (!keepers_) return;
  // Sectors still held back are examined with data up to the last block end.
  ExamineRange(blockEnd_, blockEnd_, SeamMiddle(), blockEnd_, nullptr);
  keepers_->tracker.Finish();

  auto& all = candidates_.Candidates();
  const size_t total = all.size();
  size_t position = 0;
  // position counts every candidate visited, erased or not.
  for (auto it = all.begin(); it != all.end(); ++position) {
    CSearchedNTFSPartitionInfo* c = it->second.get();
    Evaluate(c);
    // Example: of 1500 candidates, the first 1000 stay; the other 500 stay only when they score
    // above 10.
    if (total <= kKeepAllCandidates || position < kKeepAllCandidates || c->evidenceScore > 10) {
      c->bootSector = c->unitBaseSector;
      if (c->sectorCount == 0) {
        c->sectorCount = candidates_.SectorsToEnd(c->unitBaseSector, c->sectorsPerCluster);
        c->clusterCount = c->sectorCount / c->sectorsPerCluster;
      }
      c->identifiedFiles = CountIdentifiedFiles(*c);
      ++it;
    } else {
      it = all.erase(it);
    }
  }
  if (all.size() > kPruneAbove) {
    // Only candidates whose flags are exactly the index block flag, with no matched folder and no
    // identified file, are removed.
    std::erase_if(all, [](const auto& entry) {
      const CSearchedNTFSPartitionInfo& c = *entry.second;
      return c.evidenceFlags == NTFS_EVIDENCE_INDEX_BLOCK && c.matchedFolders == 0 && c.identifiedFiles == 0;
    });
  }

  // Swapping with empty vectors frees their memory. Candidates, record streams and MFT records
  // stay for CollectPartitions and BuildDirectoryTree.
  keepers_.reset();
  std::vector<uint8_t>().swap(seam_);
  std::vector<uint8_t>().swap(ownBlock_);
  std::vector<uint8_t>().swap(recordCopy_);
  indexBlocks_.clear();
  indexedFolders_.clear();
  indexBlockCount_ = 0;
  std::vector<FileEntryEvidence>().swap(fileEntries_);
}

void CNTFSSearchController::CollectPartitions(std::vector<CSearchedPartitionInfo*>& out) {
  // Each candidate's ownership passes to out, and clear drops the emptied entries.
  for (auto& [key, c] : candidates_.Candidates()) out.push_back(c.release());
  candidates_.Candidates().clear();
}

CFileNode* CNTFSSearchController::BuildDirectoryTree(CSearchedPartitionInfo* partition, IStorageDev* device,
                                                     int partitionIndex, const std::vector<int>*,
                                                     const std::vector<int>*, IDIRBuildCallback* callback) {
  auto* ntfs = dynamic_cast<CSearchedNTFSPartitionInfo*>(partition);
  // Only NTFS candidates with a device get a tree.
  if (!ntfs || !device) return nullptr;
  CNTFSDirectoryBuilder builder(mftRecords_, recordStreams_, *ntfs, carvedFiles_, device, partitionIndex, callback);
  CFileSystemNode* root = nullptr;
  // The builder reads this engine's record streams and MFT records by reference while it runs on a
  // worker and this thread pumps; a false result from the pump gives null.
  if (!RunOnWorkerAndPump([&] { root = builder.Build(); })) return nullptr;
  return root;
}
