/*
 * Watches the sector stream for a "$MFT" record and the system records that follow it 2 sectors
 * apart. When that run ends, the run is read as a mirror if a mirror record was seen, otherwise as
 * a master table, and the volume starts it gives go to the candidate set. mftSectors_ and
 * mirrorStarts_ outlive single runs, so a master and a mirror seen in different runs can confirm
 * each other.
 */
#include "fs/ntfs/MftStreamTracker.h"

#include <algorithm>

#include "fs/ntfs/FileRecord.h"
#include "fs/ntfs/NtfsCandidateSet.h"
#include "fs/ntfs/RunList.h"
#include "fs/ntfs/ScannedFileRecord.h"

namespace {

constexpr uint64_t kRunReach = 16;  // sectors after the "$MFT" record that are followed
constexpr int kMftNumber = 0;
constexpr int kMirrorNumber = 1;
constexpr int kBitmapNumber = 6;

// sector - cluster * sectorsPerCluster, when that is not negative.
bool StartFrom(uint64_t sector, uint64_t cluster, uint32_t spc, uint64_t* start) {
  // spc must not be zero; callers pass either the guessed size or a power of two.
  if (cluster > sector / spc) return false;
  *start = sector - cluster * spc;
  return true;
}

bool FirstCluster(const std::vector<DataRun>& runs, uint64_t* cluster) {
  if (runs.empty() || runs[0].start == kSparseRunStart) return false;
  *cluster = runs[0].start;
  return true;
}

}  // namespace

void MftStreamTracker::Observe(uint64_t sector, const ScannedFileRecord* record) {
  if (active_ && sector > mftSector_) {
    uint64_t distance = sector - mftSector_;
    if (distance > kRunReach) {
      Conclude();
    } else if (distance % 2 == 0) {
      // At an even distance d, the record must be system file d/2; a gap or a wrong record ends
      // the run, and odd distances are ignored. Example: with "$MFT" at 1000, sector 1012 must
      // hold record 6.
      int expected = static_cast<int>(distance / 2);
      if (!record || record->extension || record->systemNumber != expected) {
        Conclude();
      } else if (expected == kMirrorNumber) {
        hasMirror_ = FirstCluster(record->dataRuns, &mirrorCluster_);
      } else if (expected == kBitmapNumber && useBitmapSize_ && record->hasData) {
        // One bit per cluster, so a data size of 32768 gives 262144 clusters.
        bitmapClusters_ = record->dataSize * 8;
      }
    }
  }
  // A new "$MFT" record opens a run of its own, even when it has just ended the previous run
  // above.
  if (!record || record->extension || record->systemNumber != kMftNumber) return;
  if (active_) Conclude();
  active_ = true;
  mftSector_ = sector;
  mftRuns_ = record->dataRuns;
  // A size of 0 makes Conclude try every power of two from 1 to 128.
  clusterSize_ = record->dataRunsAccepted ? GuessClusterSize(record->dataSize, TotalClusters(mftRuns_)) : 0;
  hasMirror_ = false;
  bitmapClusters_ = 0;
  mftSectors_.insert(sector);
  if (mftRecords_->size() < kEvidenceCap) mftRecords_->push_back(MftRecordEvidence{sector, mftRuns_, clusterSize_});
}

void MftStreamTracker::Finish() { Conclude(); }

void MftStreamTracker::ReadAsMaster(uint32_t spc, std::vector<Touched>* touched) {
  uint64_t mftCluster = 0, start = 0;
  if (!FirstCluster(mftRuns_, &mftCluster) || !StartFrom(mftSector_, mftCluster, spc, &start)) return;
  // A mirror seen earlier that puts the volume here confirms it.
  bool confirmed = mirrorStarts_.count({start, spc}) != 0;
  uint32_t flag = confirmed ? NTFS_EVIDENCE_MFT_AND_MIRROR : NTFS_EVIDENCE_MFT;
  CSearchedNTFSPartitionInfo* c = candidates_->AddFlags(start, spc, flag);
  if (!c) return;
  if (confirmed) c->evidenceFlags &= ~(NTFS_EVIDENCE_MFT | NTFS_EVIDENCE_MIRROR_ONLY);
  // A candidate that is already confirmed keeps only the combined flag.
  if (c->evidenceFlags & NTFS_EVIDENCE_MFT_AND_MIRROR) c->evidenceFlags &= ~NTFS_EVIDENCE_MFT;
  touched->push_back(Touched{c, mftSector_});
}

void MftStreamTracker::Conclude() {
  if (!active_) return;
  active_ = false;
  uint64_t mftCluster = 0;
  if (!FirstCluster(mftRuns_, &mftCluster)) return;

  std::vector<uint32_t> sizes;
  if (clusterSize_ != 0) {
    sizes.push_back(clusterSize_);
  } else {
    for (uint32_t s = 1; s <= 128; s *= 2) sizes.push_back(s);
  }
  std::vector<Touched> touched;
  std::vector<std::pair<uint64_t, uint32_t>> mirrorReadings;
  for (uint32_t spc : sizes) {
    uint64_t start = 0;
    // Read as a mirror, the run starts at the mirror's first cluster, and the master it names lies
    // at start + mftCluster * spc. Example: a run at 2064 with mirror cluster 2 and spc 8 gives
    // start 2048; a different "$MFT" already seen at the master sector confirms both.
    if (hasMirror_ && StartFrom(mftSector_, mirrorCluster_, spc, &start)) {
      mirrorReadings.emplace_back(start, spc);
      uint64_t master = start + mftCluster * spc;
      if (master != mftSector_ && mftSectors_.count(master)) {
        if (CSearchedNTFSPartitionInfo* c = candidates_->AddFlags(start, spc, NTFS_EVIDENCE_MFT_AND_MIRROR)) {
          c->evidenceFlags &= ~(NTFS_EVIDENCE_MFT | NTFS_EVIDENCE_MIRROR_ONLY);
          touched.push_back(Touched{c, master});
        }
        continue;
      }
      // A mirror reading that names no master seen so far only marks an existing candidate; if
      // there is none, the run is read as a master.
      if (CSearchedNTFSPartitionInfo* c = candidates_->Find(start, spc)) {
        c->evidenceFlags |= NTFS_EVIDENCE_MIRROR_ONLY;
        touched.push_back(Touched{c, ~0ull});
        continue;
      }
    }
    ReadAsMaster(spc, &touched);
  }
  mirrorStarts_.insert(mirrorReadings.begin(), mirrorReadings.end());

  for (const Touched& t : touched) {
    CSearchedNTFSPartitionInfo* c = t.candidate;
    if (c->mftRecordSector == ~0ull && t.mftSector != ~0ull) c->mftRecordSector = t.mftSector;
    if (bitmapClusters_ == 0) continue;
    // Candidates found from a boot sector keep their size.
    if (!(c->evidenceFlags & NTFS_EVIDENCE_BOOT_SECTOR)) {
      // A candidate not sized yet takes the $Bitmap's count as it is.
      c->clusterCount = c->sectorCount == 0 ? bitmapClusters_ : std::min(c->clusterCount, bitmapClusters_);
      c->sectorCount = c->clusterCount * c->sectorsPerCluster;
    }
    c->bitmapSectors = bitmapClusters_ * c->sectorsPerCluster;
  }
}
