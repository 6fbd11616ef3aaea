// One partition-table entry of a disk with the window that reads it, and
// what was found at its first sector. Where the system has the partition
// mounted, the mount point stands where a drive letter would.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "fs/FileSystemTypes.h"
#include "storage/PartitionDevice.h"

struct PartitionRecord {
  uint64_t startSector = 0;
  uint64_t length = 0;
  std::wstring label;
  std::string mountPoint;  // empty when not mounted
  int fileSystemType = FS_UNKNOWN;
  std::string volumePath;  // the kernel's node for the partition ("/dev/sdb1"), empty when none
  // Owned by the record until a device record takes it over.
  std::unique_ptr<CPartitionDevice> device;
};
