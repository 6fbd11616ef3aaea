/*
 * Opens the volume to report its 512-byte sector count and label; the outputs change only on
 * success.
 */
#include "fs/exfat/IdentifyExfat.h"

#include "fs/exfat/ExfatVolume.h"

bool IdentifyExfat(IStorageDev* device, uint64_t sector, uint64_t* size, std::wstring* label) {
  std::unique_ptr<ExfatVolume> volume = ExfatVolume::Open(device, sector);
  if (!volume) return false;
  const uint64_t sectors = volume->SizeInSectors();
  // Zero from a nonzero length means the product overflowed.
  if (sectors == 0 && volume->VolumeLength() != 0) return false;
  *size = sectors;
  *label = volume->Label();
  return true;
}
