// Builds the device list: every partition of the disks, the dynamic
// volumes, the floppy drives (/dev/fd0, /dev/fd1), with unlocked BitLocker
// partitions read through their dm-crypt mapping; then orders it: mounted
// records by mount point, the others after them in the order found.
#pragma once

#include <vector>

#include "partition/PartitionRecord.h"
#include "storage/enum/DeviceRecord.h"
#include "storage/enum/DiskList.h"
#include "storage/enum/SysfsView.h"

// Appends to devices (expected empty) the records of everything on disks.
void EnumerateDevices(DiskList& disks, std::vector<DeviceRecord>& devices, const SysfsView& system);

// Gives each partition of disk the mount point and node of the kernel
// partition that starts where it starts.
void AssignMountPoints(CDiskDev& disk, std::vector<PartitionRecord>& partitions, const SysfsView& system);

// /dev/fd0, then /dev/fd1 when fd0 holds a disk.
void AddFloppyDrives(std::vector<DeviceRecord>& devices, const SysfsView& system);

// Mounted records first, by mount point; the others keep their order.
void OrderDeviceList(std::vector<DeviceRecord>& devices);
