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

// Whether target (an existing path) lies on what sourcePath holds: for a
// device node, its whole disk; for an image file, the file itself. A loop
// device counts as the file under it (its byte range of it), so a loop
// device over the image, or a second loop device over the same file as a
// source loop device, is the source. A FUSE mount counts as on the source
// when its mounted node is the source or a process serving FUSE mounts
// holds the source open, whatever the mount names as its source.
bool TargetIsOnSource(const std::string& target, const std::string& sourcePath);
