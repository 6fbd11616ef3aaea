// The checks on a recovery target before anything is written: a writable
// folder, not on the disk being recovered (unless forced), room for the
// ticked files, and no file of 4 GiB or more for a FAT target.
#pragma once

#include <cstdint>
#include <string>

class CFileSystemNode;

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

// Creates target when it is missing. False with a one-line reason.
bool CheckTarget(const std::string& target, const std::string& sourcePath, CFileSystemNode* root, bool force,
                 std::string* error);
