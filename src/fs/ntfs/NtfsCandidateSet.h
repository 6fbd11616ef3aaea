// The candidate NTFS volumes of one sweep, ordered by (first sector,
// sectors per cluster); two candidates with equal keys are the same
// volume, and adding one that exists keeps the existing one.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "fs/SearchedPartitionInfo.h"

class NtfsCandidateSet {
public:
  using Key = std::pair<uint64_t, uint32_t>;
  using Map = std::map<Key, std::unique_ptr<CSearchedNTFSPartitionInfo>>;

  explicit NtfsCandidateSet(uint64_t deviceSectors = 0) : deviceSectors_(deviceSectors) {}
  void SetDeviceSectors(uint64_t sectors) { deviceSectors_ = sectors; }

  CSearchedNTFSPartitionInfo* Find(uint64_t start, uint32_t sectorsPerCluster) const;

  // A new candidate with the given flags and sector count (cut down to
  // whole clusters); null when it would be shorter than 8 sectors.
  static std::unique_ptr<CSearchedNTFSPartitionInfo> Make(uint64_t start, uint32_t sectorsPerCluster,
                                                          uint64_t sectorCount, uint32_t flags);
  // Inserts c unless a candidate with its key exists; returns the one kept.
  CSearchedNTFSPartitionInfo* Add(std::unique_ptr<CSearchedNTFSPartitionInfo> c);

  // Sets the flags on the candidate with that key, creating it (covering
  // the device from start to its end) when there is none; null when
  // nothing could be made.
  CSearchedNTFSPartitionInfo* AddFlags(uint64_t start, uint32_t sectorsPerCluster, uint32_t flags);
  // As AddFlags, but a new candidate gets sector count 0 (its size comes
  // from later evidence or, failing that, the device's end).
  CSearchedNTFSPartitionInfo* AddFlagsUnsized(uint64_t start, uint32_t sectorsPerCluster, uint32_t flags);
  // Clears the flags; a candidate left without any flag is removed.
  void RemoveFlags(uint64_t start, uint32_t sectorsPerCluster, uint32_t flags);

  // Sectors from start to the device's end, cut down to whole clusters.
  uint64_t SectorsToEnd(uint64_t start, uint32_t sectorsPerCluster) const;

  Map& Candidates() { return candidates_; }
  const Map& Candidates() const { return candidates_; }
  size_t Size() const { return candidates_.size(); }

private:
  Map candidates_;
  uint64_t deviceSectors_;
};
