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
};

struct ScanStatistics {
  uint64_t counters[16] = {};
};
static_assert(sizeof(ScanStatistics) == 128);
