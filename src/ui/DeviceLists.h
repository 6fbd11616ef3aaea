// The two lists the home page keeps from the enumeration: the disks and the
// scannable devices on them (partitions, dynamic volumes, floppy drives),
// with what each disk says about itself. Devices are windows on the disks,
// so they go first when the lists are emptied.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "storage/enum/DeviceRecord.h"
#include "storage/enum/DiskDescription.h"
#include "storage/enum/DiskList.h"
#include "storage/enum/SysfsView.h"

struct DeviceLists {
  DiskList disks;
  std::vector<DeviceRecord> devices;
  std::map<const CDiskDev*, DiskDescription> descriptions;

  DeviceLists() = default;
  ~DeviceLists() { Clear(); }
  DeviceLists(const DeviceLists&) = delete;
  DeviceLists& operator=(const DeviceLists&) = delete;

  void Clear();
  // What the disk said about itself (empty texts when nothing).
  const DiskDescription& DescriptionOf(const CDiskDev* disk) const;
};

// Fills lists (emptied first) from the machine as system shows it.
void EnumerateDeviceLists(DeviceLists& lists, const SysfsView& system);

// Adds an image file as a disk with its partitions; false (lists unchanged)
// when it cannot be opened or is empty. The sectors the map beside the
// image (IMAGE.map) does not mark rescued read as unreadable.
bool AddDiskImage(DeviceLists& lists, const std::string& path);

// A local bus is one of the machine's own disks (the toggle shows them);
// every other bus counts as removable.
bool IsLocalBus(uint32_t busType);
