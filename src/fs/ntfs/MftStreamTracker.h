// Follows the records that stand after a "$MFT" record: the system files
// 1 to 8 in their fixed order show a master table (or its mirror), which
// places the volume by where the table says it lies.
#pragma once

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "fs/ntfs/NtfsEvidence.h"

class CSearchedNTFSPartitionInfo;
class NtfsCandidateSet;
struct ScannedFileRecord;

class MftStreamTracker {
public:
  MftStreamTracker(NtfsCandidateSet* candidates, std::vector<MftRecordEvidence>* mftRecords, bool useBitmapSize)
      : candidates_(candidates), mftRecords_(mftRecords), useBitmapSize_(useBitmapSize) {}

  // Called for every sector in ascending order; record is null when no
  // valid FILE record starts there.
  void Observe(uint64_t sector, const ScannedFileRecord* record);
  // Observe for a sector that holds no record, inline: nothing happens
  // unless a run is open, and that is the case for nearly every sector.
  void ObserveOther(uint64_t sector) {
    if (active_) Observe(sector, nullptr);
  }
  // Draws the conclusions of a run still open (end of the sweep).
  void Finish();

private:
  struct Touched {
    CSearchedNTFSPartitionInfo* candidate;
    uint64_t mftSector;  // all ones when the reading does not tell it
  };

  void Conclude();
  // The reading of the run as a master table, with the given flag.
  void ReadAsMaster(uint32_t sectorsPerCluster, std::vector<Touched>* touched);

  NtfsCandidateSet* candidates_;
  std::vector<MftRecordEvidence>* mftRecords_;
  bool useBitmapSize_;

  bool active_ = false;
  uint64_t mftSector_ = 0;
  std::vector<DataRun> mftRuns_;
  uint32_t clusterSize_ = 0;
  bool hasMirror_ = false;
  uint64_t mirrorCluster_ = 0;
  uint64_t bitmapClusters_ = 0;

  std::set<uint64_t> mftSectors_;                       // every "$MFT" record seen
  std::set<std::pair<uint64_t, uint32_t>> mirrorStarts_;  // volume starts read from mirrors
};
