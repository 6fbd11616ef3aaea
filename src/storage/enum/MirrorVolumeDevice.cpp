/*
 * Reads a mirrored volume from whichever of its two plexes can serve each piece. Reads go in
 * pieces of up to kPieceSectors sectors, and a piece that no plex can read is retried one sector
 * at a time.
 */
#include "storage/enum/MirrorVolumeDevice.h"

#include <algorithm>
#include <cstring>

CMirrorVolumeDevice::CMirrorVolumeDevice(VolumeInfo info, std::vector<VolumeExtent> extents,
                                         std::unique_ptr<IStorageDev> first, std::unique_ptr<IStorageDev> second)
    : CDynamicVolumeDevice(DYNAMIC_MIRROR, std::move(info), std::move(extents)) {
  plexes_[0] = std::move(first);
  plexes_[1] = std::move(second);
}

bool CMirrorVolumeDevice::ReadFromAnyPlex(uint8_t* out, uint64_t first, uint64_t count) {
  for (auto& plex : plexes_) {
    if (plex && plex->ReadSectors(out, first, count)) return true;
  }
  // Zeroing here means a sector that fails on both plexes leaves zeros instead of stale buffer
  // bytes.
  std::memset(out, 0, count * kSectorSize);
  return false;
}

bool CMirrorVolumeDevice::ReadRun(uint8_t* buffer, uint64_t first, uint64_t count) {
  for (uint64_t done = 0; done < count;) {
    const uint64_t piece = std::min(kPieceSectors, count - done);
    uint8_t* out = buffer + done * kSectorSize;
    if (!ReadFromAnyPlex(out, first + done, piece)) {
      // Retrying sector by sector limits the zeroed area to the sectors that really fail, not the
      // whole piece.
      for (uint64_t s = 0; s < piece; ++s) ReadFromAnyPlex(out + s * kSectorSize, first + done + s, 1);
    }
    done += piece;
  }
  return true;
}
