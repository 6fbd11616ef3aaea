// The mounts of this process (/proc/self/mountinfo): which device is
// mounted where. Mount points stand where drive letters stand: the file
// system mounted at a folder names the volume beneath it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct MountEntry {
  uint32_t major = 0;
  uint32_t minor = 0;
  std::string root;  // the part of the file system mounted there
  std::string mountPoint;
  std::string fileSystem;
  std::string source;
};

class MountTable {
public:
  // An empty table when the file cannot be read.
  static MountTable Load(const std::string& path = "/proc/self/mountinfo");
  static MountTable Parse(std::string_view text);

  // Where the block device major:minor is mounted (its whole file system in
  // preference to a bind mount of a folder of it); "" when nowhere.
  std::string MountPointOf(uint32_t major, uint32_t minor) const;
  // The mount point under which path lies: the longest one that is path
  // itself or one of its parent folders.
  const MountEntry* MountContaining(const std::string& path) const;
  const std::vector<MountEntry>& Entries() const { return entries_; }

private:
  std::vector<MountEntry> entries_;
};

// Finds the file system mounted exactly at path (the last mount over a
// folder is the visible one) and gives its device number. False when
// nothing is mounted there.
bool FindMountedDevice(const std::string& path, dev_t* device);

// Undoes mountinfo's octal escapes ("\040" for a blank).
std::string UnescapeMountField(const std::string& field);
