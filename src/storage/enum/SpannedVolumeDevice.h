// A dynamic volume whose LDM partitions follow each other: each extent
// holds the volume sectors from its volume offset on.
#pragma once

#include "storage/enum/DynamicVolumeDevice.h"

class CSpannedVolumeDevice : public CDynamicVolumeDevice {
public:
  CSpannedVolumeDevice(VolumeInfo info, std::vector<VolumeExtent> extents, int kind = DYNAMIC_SPANNED)
      : CDynamicVolumeDevice(kind, std::move(info), std::move(extents)) {}

protected:
  // A missing or unreadable member reads as zeros; the read still succeeds.
  bool ReadRun(uint8_t* buffer, uint64_t first, uint64_t count) override;
};
