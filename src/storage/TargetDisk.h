// Where a recovery target lies: the mount that holds a folder and the whole
// disk under it, so that nothing is saved onto the disk being recovered.
#pragma once

#include <cstdint>
#include <string>

struct TargetMount {
  std::string mountPoint;
  std::string fileSystem;  // "vfat", "ext4", "fuseblk", ...
  std::string source;      // the mounted device or name
};

// The mount that holds path (an existing path), from /proc/self/mountinfo.
bool FindMount(const std::string& path, TargetMount* out);

// The whole disk the device number belongs to (itself when it is one).
uint64_t WholeDiskOf(uint64_t device);

// Whether target lies on the disk of sourcePath (a device node; image files
// are never the target's disk).
bool TargetIsOnSource(const std::string& target, const std::string& sourcePath);
