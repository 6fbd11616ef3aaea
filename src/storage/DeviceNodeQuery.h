// The size questions of a disk asked of an open block device or image file:
// the geometry from HDIO_GETGEO (synthesized from the length as 255 heads
// and 63 sectors per track where the device does not answer, as loop
// devices, NVMe drives, image files and many card readers do not), the
// length from BLKGETSIZE64 or fstat, READ CAPACITY(10) through SG_IO.
#pragma once

#include "storage/DiskQuery.h"

class CDeviceNodeQuery : public IDiskQuery {
public:
  // fd stays owned by the caller.
  explicit CDeviceNodeQuery(int fd) : fd_(fd) {}

  // The geometry describes 512-byte sectors, whatever the device's own
  // logical block size; no medium (length 0) means no geometry.
  bool QueryGeometry(DiskGeometry* out) override;
  // An image file whose length is not a multiple of 512 counts its short
  // last sector as a whole one.
  bool QueryLength(uint64_t* bytes) override;
  // A device node addresses one logical unit, so every target id gets the
  // device's own answer; image files and devices without SCSI give 0.
  uint64_t ReadCapacity(int targetId) override;

  // 11 for removable media (sysfs "removable"), 12 for fixed media and
  // image files, 0 when the descriptor is neither a block device nor a file.
  int MediaType();

private:
  int fd_;
};
