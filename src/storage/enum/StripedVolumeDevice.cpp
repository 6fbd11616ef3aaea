#include "storage/enum/StripedVolumeDevice.h"

#include <algorithm>
#include <cstring>

bool CStripedVolumeDevice::ReadRun(uint8_t* buffer, uint64_t first, uint64_t count) {
  const uint64_t n = Extents().size();
  if (n == 0) return false;
  uint64_t sector = first;
  uint64_t remaining = count;
  while (remaining > 0) {
    const uint64_t row = sector / (kStripeUnit * n);
    const uint64_t column = (sector / kStripeUnit) % n;
    const uint64_t within = sector % kStripeUnit;
    const uint64_t piece = std::min(kStripeUnit - within, remaining);
    const VolumeExtent& e = Extents()[column];
    const uint64_t inColumn = row * kStripeUnit + within;
    if (inColumn < e.volumeOffset || inColumn - e.volumeOffset + piece > e.length) return false;
    uint8_t* out = buffer + (sector - first) * kSectorSize;
    // A member that fails, like one that is missing, leaves zeros for its
    // part; the rest of the run still reads.
    if (e.disk && !e.disk->ReadSectors(out, e.diskStart + inColumn - e.volumeOffset, piece)) {
      std::memset(out, 0, piece * kSectorSize);
    }
    sector += piece;
    remaining -= piece;
  }
  return true;
}
