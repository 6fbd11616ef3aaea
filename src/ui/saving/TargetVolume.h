// What the saving checks need to know of the volume that holds a target:
// its size, its free bytes and its file system.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct TargetVolume {
  uint64_t totalBytes = 0;
  uint64_t freeBytes = 0;    // what an ordinary user may still write
  std::string fileSystem;    // from /proc/self/mountinfo: "vfat", "ntfs3", "ext4", ...
};

// statvfs and the mount that holds path; false (zeros, no file system) when
// the path is empty or the volume cannot be asked.
bool QueryTargetVolume(const std::string& path, TargetVolume* out);

// The queries of the saving road; tests hand in volumes of their own.
using TargetVolumeQuery = std::function<bool(const std::string& path, TargetVolume* out)>;

// FAT12/16/32 as the kernel or a FUSE driver names it.
bool IsFatFileSystem(const std::string& fileSystem);
bool IsNtfsFileSystem(const std::string& fileSystem);
