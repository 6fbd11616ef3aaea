/*
 * Turns restart pages and "$LogFile" records into volume starts in the candidate set: the start is
 * the page's sector minus the $LogFile's first cluster times the cluster size, minus 0 for a first
 * page or 8 for a second page. Pages and records arrive in any order, so each new page is read
 * against the records kept so far, and each new record against the pages kept so far. Record-page
 * sectors are only kept here and counted later.
 */
#include "fs/ntfs/LogFileEvidence.h"

#include <algorithm>

#include "fs/ntfs/NtfsCandidateSet.h"
#include "fs/ntfs/UpdateSequence.h"
#include "storage/ByteSpan.h"
#include "storage/IStorageDev.h"

namespace {

constexpr size_t kClientNameOffset = 144;

// Where the volume starts when page is at the given place of the $LogFile
// (0 for its first page, 8 for its second), or false.
bool VolumeStart(uint64_t page, uint64_t placeInFile, const SystemFileEvidence& r, uint64_t* start) {
  if (r.clusterSize == 0 || r.runs.empty() || r.runs[0].start == kSparseRunStart) return false;
  uint64_t first = r.runs[0].start;
  // The test keeps first * clusterSize + placeInFile within 64 bits. Example: first cluster 16 and
  // 8 sectors per cluster, with a page at sector 2184 read as a second page (placeInFile 8), give
  // offset 136 and start 2048.
  if (first > (UINT64_MAX - placeInFile) / r.clusterSize) return false;
  uint64_t offset = first * r.clusterSize + placeInFile;
  if (page < offset) return false;
  *start = page - offset;
  return true;
}

}  // namespace

bool IsRestartPage(const uint8_t* data, size_t available) {
  ByteSpan s(data, available);
  // The 8-byte client name at 144 ends at byte 152, hence the length test.
  if (available <= 151 || !s.Equals(0, "RSTR", 4)) return false;
  static const uint8_t kNtfs[8] = {'N', 0, 'T', 0, 'F', 0, 'S', 0};
  return s.Equals(kClientNameOffset, kNtfs, sizeof(kNtfs)) && FixupsMatch(data, available);
}

bool IsRecordPage(const uint8_t* data, size_t available) {
  ByteSpan s(data, available);
  // All 8 sectors must be present, since the update sequence is checked over the whole page and
  // not only over what is available.
  if (!s.Has(0, kLogPageSectors * kSectorSize) || !s.Equals(0, "RCRD", 4)) return false;
  if (s.Le16At(4) != 40 || s.Le16At(6) != 9) return false;
  return FixupsMatch(data, kLogPageSectors * kSectorSize);
}

void LogFileEvidence::ReadPage(uint64_t page, const SystemFileEvidence& r, bool pairedWithPrevious) {
  uint64_t start = 0;
  if (pairedWithPrevious) {
    // page is the second page: its first page lies 8 sectors before.
    if (VolumeStart(page, kLogPageSectors, r, &start)) {
      candidates_->AddFlagsUnsized(start, r.clusterSize, NTFS_EVIDENCE_RESTART_SECOND);
    }
    // In a pair, neither this page as a first page nor the previous page as a second page fits, so
    // both of those readings are withdrawn.
    if (VolumeStart(page, 0, r, &start)) candidates_->RemoveFlags(start, r.clusterSize, NTFS_EVIDENCE_RESTART_FIRST);
    // The first page's own reading as a second page is withdrawn as well.
    if (VolumeStart(page - kLogPageSectors, kLogPageSectors, r, &start)) {
      candidates_->RemoveFlags(start, r.clusterSize, NTFS_EVIDENCE_RESTART_SECOND);
    }
    return;
  }
  if (VolumeStart(page, 0, r, &start)) candidates_->AddFlagsUnsized(start, r.clusterSize, NTFS_EVIDENCE_RESTART_FIRST);
  // An unpaired page may be either page of a pair, so both readings are added.
  if (page >= kLogPageSectors && VolumeStart(page, kLogPageSectors, r, &start)) {
    candidates_->AddFlagsUnsized(start, r.clusterSize, NTFS_EVIDENCE_RESTART_SECOND);
  }
}

void LogFileEvidence::ReadPair(uint64_t firstPage, const SystemFileEvidence& r) {
  uint64_t start = 0;
  if (VolumeStart(firstPage, 0, r, &start)) {
    candidates_->AddFlagsUnsized(start, r.clusterSize, NTFS_EVIDENCE_RESTART_FIRST | NTFS_EVIDENCE_RESTART_SECOND);
  }
}

void LogFileEvidence::OnRestartPage(uint64_t sector) {
  // Only the last kept page is compared. Past kEvidenceCap, pages are still read against the
  // records but no longer kept.
  bool paired = !restartPages_.empty() && restartPages_.back() + kLogPageSectors == sector;
  for (const SystemFileEvidence& r : records_) ReadPage(sector, r, paired);
  if (restartPages_.size() < kEvidenceCap) restartPages_.push_back(sector);
}

void LogFileEvidence::OnLogFileRecord(SystemFileEvidence record) {
  if (records_.size() >= kEvidenceCap) return;
  // A page whose previous neighbour is adjacent is skipped, because its pair was already read
  // through that neighbour.
  for (size_t i = 0; i < restartPages_.size(); ++i) {
    uint64_t page = restartPages_[i];
    bool hasNext = i + 1 < restartPages_.size() && restartPages_[i + 1] == page + kLogPageSectors;
    bool hasPrevious = i > 0 && restartPages_[i - 1] + kLogPageSectors == page;
    if (hasNext) {
      ReadPair(page, record);
    } else if (!hasPrevious) {
      ReadPage(page, record, false);
    }
  }
  records_.push_back(std::move(record));
}

void LogFileEvidence::KeepRecordPage(uint64_t sector) {
  for (uint64_t i = 0; i < kLogPageSectors && recordPageSectors_.size() < kEvidenceCap; ++i) {
    recordPageSectors_.push_back(sector + i);
  }
}

uint64_t LogFileEvidence::CountRecordPageSectors(const std::vector<DataRun>& runs, uint64_t volumeStart,
                                                 uint32_t sectorsPerCluster) const {
  uint64_t count = 0;
  for (const DataRun& run : runs) {
    // lower_bound needs the kept sectors in ascending order. Runs of 2^40 clusters or more are
    // skipped so that the sector math cannot overflow. Example: volume start 2048, 8 sectors per
    // cluster and a run at cluster 100 of 4 clusters count the kept sectors 2848 to 2879.
    if (run.start == kSparseRunStart || sectorsPerCluster == 0 || run.count >= (1ull << 40)) continue;
    uint64_t first = volumeStart + run.start * sectorsPerCluster;
    uint64_t end = first + run.count * sectorsPerCluster;
    auto lo = std::lower_bound(recordPageSectors_.begin(), recordPageSectors_.end(), first);
    auto hi = std::lower_bound(recordPageSectors_.begin(), recordPageSectors_.end(), end);
    count += static_cast<uint64_t>(hi - lo);
  }
  return count;
}
