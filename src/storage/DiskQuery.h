// The questions a disk's size is worked out from: its geometry, its length,
// and the device's own READ CAPACITY answer. Behind an interface so that the
// choice between the answers can be tried with made-up ones.
#pragma once

#include <cstdint>

enum DiskMediaType {
  MEDIA_UNKNOWN = 0,
  MEDIA_REMOVABLE = 11,
  MEDIA_FIXED = 12,
};

struct DiskGeometry {
  uint64_t cylinders = 0;
  int32_t mediaType = MEDIA_UNKNOWN;
  uint32_t tracksPerCylinder = 0;
  uint32_t sectorsPerTrack = 0;
  uint32_t bytesPerSector = 0;
};

class IDiskQuery {
public:
  virtual ~IDiskQuery() = default;
  // False when the device has no geometry (no medium, or not a disk).
  virtual bool QueryGeometry(DiskGeometry* out) = 0;
  // The length in bytes; false when the device does not answer.
  virtual bool QueryLength(uint64_t* bytes) = 0;
  // SCSI READ CAPACITY(10) sent to the given target id: the last block
  // address plus one, or 0 when there is no answer.
  virtual uint64_t ReadCapacity(int targetId) = 0;
};

// The size in sectors: the length when it is not below the geometry's size;
// otherwise a READ CAPACITY answer that lies above the geometry's size by
// less than one cylinder; otherwise the geometry's size. 0 without geometry.
uint64_t ChooseDiskSectorCount(IDiskQuery& query);
