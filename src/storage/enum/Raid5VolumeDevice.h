// A RAID-5 dynamic volume: rows of n - 1 data units of 128 sectors and one
// parity unit, the parity moving one column left on each row and the data
// going on after it (left-symmetric). A missing member's units are rebuilt
// from the other members of their row.
#pragma once

#include "storage/enum/DynamicVolumeDevice.h"

class CRaid5VolumeDevice : public CDynamicVolumeDevice {
public:
  static constexpr uint64_t kStripeUnit = 128;

  // extents in column order; at least three.
  CRaid5VolumeDevice(VolumeInfo info, std::vector<VolumeExtent> extents)
      : CDynamicVolumeDevice(DYNAMIC_RAID5, std::move(info), std::move(extents)) {}

protected:
  bool ReadRun(uint8_t* buffer, uint64_t first, uint64_t count) override;

private:
  bool ReadUnit(size_t column, uint64_t inColumn, uint64_t count, uint8_t* out);
  bool RebuildUnit(size_t missing, uint64_t inColumn, uint64_t count, uint8_t* out);
};
