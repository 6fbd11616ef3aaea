// The process-wide scan settings, created with their defaults on first use.
#pragma once

#include <cstdint>
#include <vector>

struct ScanOptions {
  int32_t searchBootRecords = 1;
  int32_t unused1 = 0;
  int32_t unused2 = 0;
  int32_t checkEntryDates = 1;
  int32_t checkEntryTimes = 1;
  int32_t unused3 = 1;
  int32_t useFirstFat = 1;
  int32_t useSecondFat = 1;
  int32_t useMftPosition = 1;      // NTFS: number records by their place in the master table
  int32_t useBitmapSize = 1;       // NTFS: size a volume found by its master table from $Bitmap
  int32_t requireMftPosition = 0;  // NTFS: list only records inside the master table
  int32_t recoverRawFiles = 1;
  int32_t rawFilesOnly = 0;
  uint64_t maxRawFileSize = 50000000;
  std::vector<int32_t> rawFileTypes;  // carved and shown types

  // Every code of the carvable file-type groups, in table order.
  static std::vector<int32_t> AllRawFileTypes();
  void ResetRawFileTypes() { rawFileTypes = AllRawFileTypes(); }
  bool IsRawTypeSelected(int32_t code) const;
};

ScanOptions& GetScanOptions();
