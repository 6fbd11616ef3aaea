// The machine's disks and scannable devices as "devices" lists them, with
// one number each: the disks first, then the devices.
#pragma once

#include <string>
#include <vector>

#include "scan/PartitionChoice.h"
#include "storage/enum/DeviceRecord.h"
#include "storage/enum/DiskList.h"

class DeviceCatalog {
public:
  // Enumerates the disks and devices of this machine.
  void Load();

  size_t Count() const { return disks_.size() + devices_.size(); }
  // Numbers run from 1.
  bool IsDisk(size_t number) const { return number >= 1 && number <= disks_.size(); }
  CDiskDev* Disk(size_t number) const { return disks_[number - 1].get(); }
  const DeviceRecord& Device(size_t number) const { return devices_[number - 1 - disks_.size()]; }

  // The partitions of disk as the device list knows them.
  std::vector<PartitionEntry> EntriesOf(const CDiskDev* disk) const;
  // The node of the disk a device lies on ("" when unknown).
  std::string DiskPathOf(const DeviceRecord& record) const;

  void Print(std::FILE* out) const;

private:
  DiskList disks_;
  std::vector<DeviceRecord> devices_;
};
