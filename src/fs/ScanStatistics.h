// Sixteen counters the engines add to while they search.
#pragma once

#include <cstdint>

enum ScanCounter {
  STAT_PARTITION_TABLES = 0,
  STAT_FAT_BOOT_RECORDS = 1,
  STAT_FAT_FOLDERS = 2,
  STAT_FAT_FOLDER_PARTS = 3,
  STAT_NTFS_BOOT_RECORDS = 4,
  STAT_NTFS_FILE_RECORDS = 5,
  STAT_FILES_IDENTIFIED = 6,
  STAT_TOTAL_FILES = 7,
  // Scratch counters of the engines, not shown.
  STAT_SCRATCH_8 = 8,
  STAT_SCRATCH_9 = 9,
  STAT_SCRATCH_10 = 10,
  STAT_SCRATCH_11 = 11,
  STAT_NTFS_BOOT_RECORDS_RUNNING = 12,  // never zeroed by the sweep
  STAT_NTFS_LAST_BLOCK_RECORDS = 13,    // FILE records of the last block
  STAT_SCRATCH_14 = 14,
  STAT_NTFS_BLOCK_RECORDS = 15,  // FILE records of the current block
  STAT_COUNTERS = 16,
};

// The counters the sweep zeroes before every block.
constexpr ScanCounter kPerBlockCounters[] = {STAT_SCRATCH_8, STAT_SCRATCH_9, STAT_SCRATCH_11, STAT_SCRATCH_14,
                                             STAT_NTFS_BLOCK_RECORDS};

struct ScanStatistics {
  uint64_t counters[STAT_COUNTERS] = {};
};
static_assert(sizeof(ScanStatistics) == 128);
