// A dynamic volume striped over its LDM partitions in units of 128
// sectors (64 KiB): unit k lies in column k mod n, row k / n.
#pragma once

#include "storage/enum/DynamicVolumeDevice.h"

class CStripedVolumeDevice : public CDynamicVolumeDevice {
public:
  static constexpr uint64_t kStripeUnit = 128;

  // extents in column order.
  CStripedVolumeDevice(VolumeInfo info, std::vector<VolumeExtent> extents, int kind = DYNAMIC_STRIPED)
      : CDynamicVolumeDevice(kind, std::move(info), std::move(extents)) {}

protected:
  // Units on a missing or failing member read as zeros; a unit outside its
  // extent fails the read.
  bool ReadRun(uint8_t* buffer, uint64_t first, uint64_t count) override;
};
