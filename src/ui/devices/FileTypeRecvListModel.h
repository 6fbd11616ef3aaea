// The device list with the local drives shown: the floppy drives, then
// every disk followed by its partitions, then the volumes that span disks.
#pragma once

#include "ui/devices/DeviceRowListModel.h"

class FileTypeRecvListModel : public DeviceRowListModel {
public:
  explicit FileTypeRecvListModel(std::vector<const DeviceLists*> sources);
};
