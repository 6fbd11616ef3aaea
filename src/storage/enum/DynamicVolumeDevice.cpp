/*
 * Maps volume kinds to display names and holds the read clipping and volume comparison that every
 * dynamic volume device shares, so subclasses supply only ReadRun.
 */
#include "storage/enum/DynamicVolumeDevice.h"

#include <cstring>

const wchar_t* DynamicTypeName(int kind) {
  switch (kind) {
    case DYNAMIC_SIMPLE: return L"SIMPLE";
    case DYNAMIC_MIRROR: return L"MIRROR";
    case DYNAMIC_SPANNED: return L"SPANNED";
    case DYNAMIC_STRIPED: return L"STRIPPED";
    case DYNAMIC_RAID5: return L"RAID5";
    default: return L"UNKNOWN";
  }
}

// The full requested count is cleared before the start is checked, so a failed read at or past the
// end still leaves zeros. A run crossing the end is shortened: size 100, first 90, count 20 reads
// 10 sectors and leaves the other 10 cleared.
bool CDynamicVolumeDevice::ReadSectors(void* buffer, uint64_t firstSector, uint64_t count) {
  if (!buffer) return false;
  const uint64_t size = GetSectorCount();
  if (count > size) return false;
  std::memset(buffer, 0, count * kSectorSize);
  if (firstSector >= size) return false;
  if (count > size - firstSector) count = size - firstSector;
  if (count == 0) return true;
  return ReadRun(static_cast<uint8_t*>(buffer), firstSector, count);
}

// Two volumes count as the same when they have the same kind and every extent of this one has a
// SamePlace match among the other's extents; extra extents on the other side are not checked.
bool CDynamicVolumeDevice::IsSameVolume(IDynamicDevice* other) {
  if (!other) return false;
  if (other == this) return true;
  if (other->GetVolumeKind() != kind_) return false;
  std::vector<VolumeExtent> theirs;
  other->GetExtents(theirs);
  for (const VolumeExtent& mine : extents_) {
    bool found = false;
    for (const VolumeExtent& e : theirs) {
      if (mine.SamePlace(e)) {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}
