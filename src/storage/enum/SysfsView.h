// Block devices as sysfs shows them: whole disks under <sys>/block, their
// partition nodes with start and size, device-mapper devices with their
// names and uuids, holders, and where each one is mounted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/MountInfo.h"
#include "storage/enum/SystemPaths.h"

struct KernelPartition {
  std::string name;  // "sdb1"
  uint64_t start = 0;  // in 512-byte sectors
  uint64_t size = 0;
  uint32_t major = 0;
  uint32_t minor = 0;
};

class SysfsView {
public:
  explicit SysfsView(SystemPaths paths = {});

  const SystemPaths& Paths() const { return paths_; }
  const MountTable& Mounts() const { return mounts_; }

  // <sys>/block/name and <dev>/name.
  std::string BlockDir(const std::string& name) const { return paths_.sysRoot + "/block/" + name; }
  std::string DevNode(const std::string& name) const { return paths_.devRoot + "/" + name; }
  // A sysfs attribute without its trailing newline and blanks; "" when absent.
  static std::string ReadValue(const std::string& path);
  static bool ReadNumber(const std::string& path, uint64_t* value);
  // The names in <sys>/block.
  std::vector<std::string> BlockDevices() const;
  std::vector<KernelPartition> PartitionsOf(const std::string& disk) const;

  // Where the part of disk that starts at `start` is mounted: the kernel
  // partition node with that start, or for start 0 the disk itself when no
  // partition starts there. *node gets the node's path ("" without one).
  std::string MountPointAt(const std::string& disk, uint64_t start, std::string* node) const;
  // The device-mapper device (its block name, "dm-3") called dmName; "".
  std::string DeviceMapperNamed(const std::string& dmName) const;
  std::string MountPointOfBlock(const std::string& name) const;
  // The dm-crypt BitLocker mapping that holds partition part of disk, as its
  // block name; "" when the partition is locked or not BitLocker.
  std::string BitLockerHolderOf(const std::string& disk, const std::string& part) const;

private:
  bool DevNumbers(const std::string& dir, uint32_t* major, uint32_t* minor) const;

  SystemPaths paths_;
  MountTable mounts_;
};
