// A dynamic volume on one LDM partition.
#pragma once

#include "storage/enum/DynamicVolumeDevice.h"

class CSimpleVolumeDevice : public CDynamicVolumeDevice {
public:
  // kind is DYNAMIC_MIRROR when the volume serves as one plex of a mirror.
  CSimpleVolumeDevice(VolumeInfo info, std::vector<VolumeExtent> extents, int kind = DYNAMIC_SIMPLE)
      : CDynamicVolumeDevice(kind, std::move(info), std::move(extents)) {}

protected:
  bool ReadRun(uint8_t* buffer, uint64_t first, uint64_t count) override;
};
