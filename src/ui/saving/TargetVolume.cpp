/*
 * Asks statvfs for a path's sizes and the mount table for its file system. Also names the FAT and
 * NTFS file systems that the checks test for.
 */
#include "ui/saving/TargetVolume.h"

#include <sys/statvfs.h>

#include "storage/TargetDisk.h"

bool QueryTargetVolume(const std::string& path, TargetVolume* out) {
  *out = {};
  struct statvfs volume {};
  if (path.empty() || statvfs(path.c_str(), &volume) != 0) return false;
  // Both sizes are block counts times the fragment size: 1000 blocks of 4096 bytes give 4096000.
  out->totalBytes = static_cast<uint64_t>(volume.f_blocks) * volume.f_frsize;
  out->freeBytes = static_cast<uint64_t>(volume.f_bavail) * volume.f_frsize;
  TargetMount mount;
  // A path with no mount found still succeeds, with an empty file system.
  if (FindMount(path, &mount)) out->fileSystem = mount.fileSystem;
  return true;
}

bool IsFatFileSystem(const std::string& fileSystem) {
  return fileSystem == "vfat" || fileSystem == "msdos" || fileSystem == "fat" || fileSystem == "fuse.fusefat";
}

bool IsNtfsFileSystem(const std::string& fileSystem) {
  // ntfs-3g mounts show as fuseblk.
  return fileSystem == "ntfs" || fileSystem == "ntfs3" || fileSystem == "fuseblk" || fileSystem == "fuse.ntfs-3g";
}
