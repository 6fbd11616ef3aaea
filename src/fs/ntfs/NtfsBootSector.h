// The NTFS boot sector: its recognition and the fields the engine reads.
#pragma once

#include <cstdint>

#include "storage/ByteSpan.h"

struct NtfsBootSectorInfo {
  uint8_t sectorsPerCluster = 0;
  uint64_t totalSectors = 0;  // low 32 bits of the on-disk field only
  uint64_t mftCluster = 0;
  uint64_t mftMirrCluster = 0;
  int8_t clustersPerRecord = 0;
  uint64_t serial = 0;

  // Bytes per FILE record: 2^-n for a negative field, n clusters for a
  // positive one, 1024 for 0; 0 when the value cannot be a record size.
  uint64_t RecordBytes() const;
};

// True for a 512-byte sector that is an NTFS boot sector.
bool IsNtfsBootSector(ByteSpan sector);
bool IsNtfsBootSector(const uint8_t* sector);

// The fields of a sector that passed IsNtfsBootSector.
NtfsBootSectorInfo ReadNtfsBootSector(ByteSpan sector);
