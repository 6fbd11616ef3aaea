// A found exFAT volume with the evidence the sweep gathered for it.
#pragma once

#include <cstdint>
#include <string>

#include "fs/SearchedPartitionInfo.h"

namespace qm::exfat {

// Evidence flags (evidenceFlags).
constexpr uint32_t EXFAT_EVIDENCE_MAIN_BOOT = 0x01;    // a boot region with its checksum at the volume's start
constexpr uint32_t EXFAT_EVIDENCE_BACKUP_BOOT = 0x02;  // the backup boot region twelve sectors on
constexpr uint32_t EXFAT_EVIDENCE_FAT = 0x04;          // the FAT's first sector where the volume puts it
constexpr uint32_t EXFAT_EVIDENCE_ROOT = 0x08;         // the root directory (bitmap and up-case entries) in place
constexpr uint32_t EXFAT_EVIDENCE_FOLDER = 0x10;       // folders agreed with the geometry, or placed the volume

constexpr uint32_t kExfatBootEvidence = EXFAT_EVIDENCE_MAIN_BOOT | EXFAT_EVIDENCE_BACKUP_BOOT;
constexpr uint32_t kExfatStructureEvidence = EXFAT_EVIDENCE_FAT | EXFAT_EVIDENCE_ROOT;

class CExFATSearchedPartitionInfo : public CSearchedPartitionInfo {
public:
  CExFATSearchedPartitionInfo() { fileSystemType = FS_EXFAT; }
  int GetPartitionKind() const override { return PARTITION_EXFAT; }

  std::wstring volumeLabel;  // at most 15 characters
  uint32_t bytesPerSector = 512;
  uint64_t fatSector = 0;   // absolute sector of the FAT; 0 when unknown
  uint64_t fatSectors = 0;  // its length in sectors
  uint32_t clusterCount = 0;
  uint32_t rootCluster = 0;  // 0 when unknown
  uint32_t evidenceFlags = 0;

  bool BootKnown() const { return (evidenceFlags & kExfatBootEvidence) != 0; }
};

}  // namespace qm::exfat
