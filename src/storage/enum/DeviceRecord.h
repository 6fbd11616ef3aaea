// One scannable thing in the device list: a partition of a basic disk, a
// dynamic volume or a floppy drive, with where it lies on which disks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "storage/DiskDev.h"

struct DeviceExtent {
  uint64_t startSector = 0;
  uint64_t length = 0;
  CDiskDev* disk = nullptr;
};

enum DeviceKind { DEVICE_KIND_BASIC = 0, DEVICE_KIND_DYNAMIC = 1 };

struct DeviceRecord {
  static constexpr size_t kMaxExtents = 32;

  std::unique_ptr<IStorageDev> device;  // the window, volume or floppy to scan
  int kind = DEVICE_KIND_BASIC;
  int fileSystemType = 0;
  std::string mountPoint;  // stands where a drive letter would; empty when not mounted
  std::wstring label;
  bool floppy = false;
  std::vector<DeviceExtent> extents;  // at most kMaxExtents
  std::string description;
  bool usb = false;
  std::string volumePath;  // the kernel's node of the partition, when it has one
};

// "(<mount point>, <file system>)", with "*" for a record that is not
// mounted: "(/media/card, FAT32)", "(*, FAT32)".
std::string DeviceLocationText(const DeviceRecord& record);

// True when the device list's record mounted at targetMountPoint shares
// disk space with record, so that writing there could overwrite what is
// being recovered. A record mounted at the target is the target itself.
bool SharesDiskSpace(const DeviceRecord& record, const std::string& targetMountPoint,
                     const std::vector<DeviceRecord>& devices);
