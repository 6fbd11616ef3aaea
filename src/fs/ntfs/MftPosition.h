// The place of FILE records in a master file table: which sectors belong
// to it, the record number a sector's place gives, and the sector of a
// record number.
#pragma once

#include <cstdint>
#include <vector>

#include "fs/DataRunList.h"

class MftPosition {
public:
  MftPosition(std::vector<DataRun> runs, uint64_t volumeStart, uint32_t sectorsPerCluster)
      : runs_(std::move(runs)), start_(volumeStart), spc_(sectorsPerCluster) {}

  // The table's sector index of an absolute sector, when it lies inside.
  bool IndexOf(uint64_t sector, uint64_t* index) const;
  bool Contains(uint64_t sector) const {
    uint64_t index;
    return IndexOf(sector, &index);
  }
  // Record number of a record starting at sector: its index / 2 when even.
  bool NumberOf(uint64_t sector, uint64_t* number) const;
  // The absolute sector of record number (1024-byte records).
  bool SectorOf(uint64_t number, uint64_t* sector) const;

private:
  std::vector<DataRun> runs_;
  uint64_t start_;
  uint32_t spc_;
};
