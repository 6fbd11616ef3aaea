/*
 * Formats a record's location for display and decides whether a record and the recovery target
 * share disk sectors, by testing every pair of their extents for overlapping ranges on the same
 * disk.
 */
#include "storage/enum/DeviceRecord.h"

#include <algorithm>

#include "fs/FileSystemTypes.h"

std::string DeviceLocationText(const DeviceRecord& record) {
  return "(" + (record.mountPoint.empty() ? std::string("*") : record.mountPoint) + ", " +
         FileSystemNameA(record.fileSystemType) + ")";
}

namespace {

bool Overlap(const DeviceExtent& a, const DeviceExtent& b) {
  if (!a.disk || !b.disk) return false;
  // Images opened by hand carry no disk number (-1); only the same object is the same disk.
  const bool sameDisk = a.disk == b.disk || (a.disk->GetDiskNumber() >= 0 && a.disk->GetDiskNumber() == b.disk->GetDiskNumber());
  if (!sameDisk) return false;
  // The ranges are half-open: extents 0+100 and 100+50 touch but do not overlap.
  return a.startSector < b.startSector + b.length && b.startSector < a.startSector + a.length;
}

}  // namespace

bool SharesDiskSpace(const DeviceRecord& record, const std::string& targetMountPoint,
                     const std::vector<DeviceRecord>& devices) {
  if (targetMountPoint.empty()) return false;
  if (targetMountPoint == record.mountPoint) return true;
  // A record mounted elsewhere counts as separate without its extents being looked at; only
  // unmounted records are compared by extent.
  if (!record.mountPoint.empty()) return false;
  const DeviceRecord* target = nullptr;
  for (const DeviceRecord& r : devices) {
    if (r.mountPoint == targetMountPoint) {
      target = &r;
      break;
    }
  }
  if (!target) return false;
  const size_t mine = std::min(record.extents.size(), DeviceRecord::kMaxExtents);
  const size_t theirs = std::min(target->extents.size(), DeviceRecord::kMaxExtents);
  // Both loops stop at kMaxExtents or at the first extent without a disk, whichever comes first.
  for (size_t i = 0; i < mine && record.extents[i].disk; ++i) {
    for (size_t j = 0; j < theirs && target->extents[j].disk; ++j) {
      if (Overlap(record.extents[i], target->extents[j])) return true;
    }
  }
  return false;
}
