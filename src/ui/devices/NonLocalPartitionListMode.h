// The device list without the local drives: the floppy drives, then every
// removable disk with its partitions. A disk with a single partition shows
// that partition alone, in the disk's place.
#pragma once

#include "ui/devices/DeviceRowListModel.h"

class NonLocalPartitionListMode : public DeviceRowListModel {
public:
  explicit NonLocalPartitionListMode(std::vector<const DeviceLists*> sources);
};
