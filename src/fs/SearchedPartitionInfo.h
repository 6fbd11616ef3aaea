// A partition found by a scan engine, with its evidence and score.
#pragma once

#include <cstdint>
#include <string>

#include "fs/FileSystemTypes.h"

class CSearchedPartitionInfo {
public:
  virtual ~CSearchedPartitionInfo() = default;
  virtual int GetPartitionKind() const { return PARTITION_PLAIN; }

  int32_t fileSystemType = FS_UNKNOWN;
  uint32_t sectorsPerCluster = 0;  // exFAT clusters reach 65,536 sectors
  uint64_t unitBaseSector = 0;   // absolute sector of allocation unit 0
  uint64_t bootSector = 0;       // absolute sector of the volume's first sector
  uint64_t identifiedFiles = 0;
  uint64_t matchedFolders = 0;
  uint64_t sectorCount = 0;
  int64_t evidenceScore = 1;
  double score = 0.0;
  int32_t selected = 0;
};

class CFATSearchedPartitionInfo : public CSearchedPartitionInfo {
public:
  int GetPartitionKind() const override { return PARTITION_FAT; }

  std::wstring volumeLabel;  // at most 15 characters
  uint16_t reservedSectors = 0;
  uint32_t sectorsPerFat = 0;
  uint32_t clusterCount = 0;
  uint32_t rootDirectory = 0;  // FAT12/16: root size in sectors; FAT32: first cluster
  uint32_t evidenceFlags = 0;
  // The size the boot sector gives; above sectorCount when the device ends
  // inside the volume (a cut image). 0 when no boot sector was read.
  uint64_t declaredSectors = 0;
};

class CSearchedNTFSPartitionInfo : public CSearchedPartitionInfo {
public:
  int GetPartitionKind() const override { return PARTITION_NTFS; }

  uint64_t volumeSerial = 0;
  int32_t recordSectors = 2;
  uint32_t evidenceFlags = 0;
  int32_t useMftPosition = 0;      // copies of the scan options, taken when
  int32_t requireMftPosition = 0;  // the "$MFT" record is known
  uint64_t clusterCount = ~0ull;
  uint64_t logFileSectors = ~0ull;
  uint64_t attrDefSectors = ~0ull;
  uint64_t upCaseSectors = ~0ull;
  uint64_t mftRecordSector = ~0ull;
  uint64_t logFileRecordSector = ~0ull;
  uint64_t attrDefRecordSector = ~0ull;
  uint64_t upCaseRecordSector = ~0ull;
  uint64_t bitmapSectors = ~0ull;
};
