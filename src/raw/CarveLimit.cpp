/*
 * Caps carved sizes at the option's maximum and at the device bytes left after startSector; a
 * start past the end gives 0.
 */
#include "raw/CarveLimit.h"

#include <algorithm>

#include "fs/ScanOptions.h"
#include "storage/IStorageDev.h"

uint64_t CarveLimit(IStorageDev* device, uint64_t startSector) {
  uint64_t limit = GetScanOptions().maxRawFileSize;
  if (!device) return limit;
  uint64_t sectors = device->GetSectorCount();
  uint64_t left = startSector < sectors ? sectors - startSector : 0;
  if (left > ~0ull / kSectorSize) return limit;
  return std::min(limit, left * kSectorSize);
}
