// Candidate FAT volumes proposed from a boot sector or from a folder, and
// the evidence flags that candidates collect during a scan.
#pragma once

#include <cstdint>
#include <memory>

#include "fs/SearchedPartitionInfo.h"

class CFATBootSector;

// Evidence flags of a candidate (evidenceFlags).
constexpr uint32_t FAT_EVIDENCE_FAT12_BOOT = 0x01;
constexpr uint32_t FAT_EVIDENCE_FAT16_BOOT = 0x02;
constexpr uint32_t FAT_EVIDENCE_FAT32_BOOT = 0x04;
constexpr uint32_t FAT_EVIDENCE_FAT32_BACKUP_BOOT = 0x08;
constexpr uint32_t FAT_EVIDENCE_FOLDER = 0x10;
constexpr uint32_t FAT_EVIDENCE_FIRST_FAT = 0x40;
constexpr uint32_t FAT_EVIDENCE_USE_FIRST_FAT = 0x80;  // the tree builder may load the first copy
constexpr uint32_t FAT_EVIDENCE_SECOND_FAT = 0x100;
constexpr uint32_t FAT_EVIDENCE_USE_SECOND_FAT = 0x200;

constexpr uint32_t kFatBootEvidence = FAT_EVIDENCE_FAT12_BOOT | FAT_EVIDENCE_FAT16_BOOT | FAT_EVIDENCE_FAT32_BOOT |
                                      FAT_EVIDENCE_FAT32_BACKUP_BOOT;
constexpr uint32_t kFatCopyEvidence = FAT_EVIDENCE_FIRST_FAT | FAT_EVIDENCE_SECOND_FAT;

// The volume whose boot sector, viewed by boot, lies at bootSector; with
// backup the view was read six sectors later (a FAT32 backup boot sector).
// Null when the geometry is rejected.
std::unique_ptr<CFATSearchedPartitionInfo> MakeCandidateFromBootSector(uint64_t bootSector, const CFATBootSector& boot,
                                                                       bool backup, uint64_t deviceSectors);

// A volume guessed from a folder: data area at dataStart, clusters of
// clusterSectors sectors, reaching the end of the device, one reserved
// sector, two FATs and (FAT12/16) a root directory just before the data.
// Null when no FAT type fits.
std::unique_ptr<CFATSearchedPartitionInfo> MakeCandidateFromFolder(uint64_t dataStart, uint32_t clusterSectors,
                                                                   uint64_t deviceSectors);
