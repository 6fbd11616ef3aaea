// What IdentifyFileSystem found at a boot sector.
#pragma once

#include <cstdint>
#include <string>

#include "fs/FileSystemTypes.h"

struct FsIdentification {
  int fileSystemType = FS_UNKNOWN;
  uint64_t sizeSectors = 0;  // 0 when the file system does not say
  uint8_t sectorsPerCluster = 0;  // NTFS only
  std::wstring label;  // at most kMaxLabel characters
  static constexpr size_t kMaxLabel = 127;
};
