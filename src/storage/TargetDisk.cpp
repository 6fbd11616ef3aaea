#include "storage/TargetDisk.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>

#include "storage/MountInfo.h"

namespace fsys = std::filesystem;

namespace {

bool ReadDevNumber(const std::string& file, uint64_t* out) {
  std::ifstream in(file);
  unsigned ma = 0, mi = 0;
  char colon = 0;
  if (!(in >> ma >> colon >> mi) || colon != ':') return false;
  *out = makedev(ma, mi);
  return true;
}

bool IsFuseFileSystem(const std::string& type) {
  return type == "fuse" || type == "fuseblk" || type.rfind("fuse.", 0) == 0;
}

// The thing a scan reads: a block device, compared by whole disk, or an
// image file, compared by identity.
bool HoldsSource(const struct stat& open, const struct stat& source) {
  if (S_ISBLK(source.st_mode)) return S_ISBLK(open.st_mode) && WholeDiskOf(open.st_rdev) == WholeDiskOf(source.st_rdev);
  return S_ISREG(open.st_mode) && open.st_dev == source.st_dev && open.st_ino == source.st_ino;
}

// Whether a process serving FUSE mounts (one with /dev/fuse open) also
// holds the source open: a file system it serves may be made of the source
// itself, whatever its mount calls its source. Processes whose open files
// cannot be seen (another user's, without root) are not counted.
bool FuseServerHoldsSource(const struct stat& source) {
  static const dev_t kFuseDevice = makedev(10, 229);
  DIR* proc = opendir("/proc");
  if (!proc) return false;
  bool found = false;
  while (!found) {
    const dirent* process = readdir(proc);
    if (!process) break;
    if (process->d_name[0] < '1' || process->d_name[0] > '9') continue;
    const std::string fdDir = std::string("/proc/") + process->d_name + "/fd";
    DIR* fds = opendir(fdDir.c_str());
    if (!fds) continue;
    bool fuse = false, holds = false;
    while (const dirent* fd = readdir(fds)) {
      if (fd->d_name[0] == '.') continue;
      struct stat open {};
      if (stat((fdDir + "/" + fd->d_name).c_str(), &open) != 0) continue;
      fuse = fuse || (S_ISCHR(open.st_mode) && open.st_rdev == kFuseDevice);
      holds = holds || HoldsSource(open, source);
    }
    closedir(fds);
    found = fuse && holds;
  }
  closedir(proc);
  return found;
}

// Whether device is a loop device reading the image file source.
bool LoopOverImage(uint64_t device, const struct stat& source) {
  const std::string backing =
      "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device)) + "/loop/backing_file";
  std::ifstream in(backing);
  std::string path;
  if (!std::getline(in, path) || path.empty()) return false;
  struct stat file {};
  return stat(path.c_str(), &file) == 0 && HoldsSource(file, source);
}

}  // namespace

bool FindMount(const std::string& path, TargetMount* out) {
  std::error_code ec;
  const std::string canonical = fsys::canonical(path, ec).string();
  if (ec) return false;
  const MountTable mounts = MountTable::Load();
  const MountEntry* mount = mounts.MountContaining(canonical);
  if (!mount) return false;
  *out = {mount->mountPoint, mount->fileSystem, mount->source};
  return true;
}

uint64_t WholeDiskOf(uint64_t device) {
  const std::string sys = "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
  std::error_code ec;
  if (!fsys::exists(sys + "/partition", ec)) return device;
  uint64_t parent = device;
  const fsys::path real = fsys::canonical(sys, ec);
  if (!ec && ReadDevNumber((real.parent_path() / "dev").string(), &parent)) return parent;
  return device;
}

bool TargetIsOnSource(const std::string& target, const std::string& sourcePath) {
  struct stat source {};
  if (stat(sourcePath.c_str(), &source) != 0 || (!S_ISBLK(source.st_mode) && !S_ISREG(source.st_mode))) return false;
  struct stat where {};
  if (stat(target.c_str(), &where) != 0) return false;
  if (major(where.st_dev) != 0) {
    if (S_ISREG(source.st_mode)) {
      return LoopOverImage(WholeDiskOf(where.st_dev), source) || LoopOverImage(where.st_dev, source);
    }
    return WholeDiskOf(where.st_dev) == WholeDiskOf(source.st_rdev);
  }
  // FUSE and other anonymous devices: the mounted node names the disk, or
  // the process that serves the mount holds it.
  TargetMount mount;
  if (!FindMount(target, &mount)) return false;
  struct stat node {};
  if (stat(mount.source.c_str(), &node) == 0 && HoldsSource(node, source)) return true;
  return IsFuseFileSystem(mount.fileSystem) && FuseServerHoldsSource(source);
}
