/*
 * Reads a one-extent dynamic volume by offsetting each sector by the extent's start on its disk.
 */
#include "storage/enum/SimpleVolumeDevice.h"

bool CSimpleVolumeDevice::ReadRun(uint8_t* buffer, uint64_t first, uint64_t count) {
  if (Extents().empty()) return false;
  const VolumeExtent& e = Extents().front();
  if (!e.disk) return false;
  return e.disk->ReadSectors(buffer, e.diskStart + first, count);
}
