/*
 * Reads a spanned volume by walking its extents in order and taking from each the sectors that
 * fall inside its range.
 */
#include "storage/enum/SpannedVolumeDevice.h"

#include <algorithm>
#include <cstring>

bool CSpannedVolumeDevice::ReadRun(uint8_t* buffer, uint64_t first, uint64_t count) {
  uint64_t sector = first;
  uint64_t remaining = count;
  for (const VolumeExtent& e : Extents()) {
    if (remaining == 0) break;
    // Extents that do not hold the current sector are skipped. A read still fails if no extent
    // covers part of the run.
    if (sector < e.volumeOffset || sector - e.volumeOffset >= e.length) continue;
    const uint64_t inside = sector - e.volumeOffset;
    const uint64_t piece = std::min(remaining, e.length - inside);
    uint8_t* out = buffer + (sector - first) * kSectorSize;
    if (e.disk && !e.disk->ReadSectors(out, e.diskStart + inside, piece)) std::memset(out, 0, piece * kSectorSize);
    sector += piece;
    remaining -= piece;
  }
  return remaining == 0;
}
