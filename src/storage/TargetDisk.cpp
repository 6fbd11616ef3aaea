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

// Where a block device or a file keeps its bytes: a whole disk, or a byte
// range of a file (an image, or the file under a loop device; a second loop
// device over the same file is the same storage).
struct Backing {
  bool inFile = false;
  dev_t disk = 0;
  dev_t fileDevice = 0;
  ino_t fileInode = 0;
  uint64_t offset = 0;
  uint64_t end = UINT64_MAX;
};

bool ReadNumber(const std::string& file, uint64_t* out) {
  std::ifstream in(file);
  return static_cast<bool>(in >> *out);
}

bool BackingOf(const struct stat& st, Backing* out, int depth = 0) {
  if (S_ISREG(st.st_mode)) {
    *out = Backing{true, 0, st.st_dev, st.st_ino, 0, UINT64_MAX};
    return true;
  }
  if (!S_ISBLK(st.st_mode)) return false;
  const dev_t disk = WholeDiskOf(st.st_rdev);
  *out = Backing{false, disk, 0, 0, 0, UINT64_MAX};
  const std::string loop =
      "/sys/dev/block/" + std::to_string(major(disk)) + ":" + std::to_string(minor(disk)) + "/loop/";
  std::ifstream in(loop + "backing_file");
  std::string path;
  struct stat file {};
  if (depth > 3 || !std::getline(in, path) || path.empty() || stat(path.c_str(), &file) != 0) return true;
  if (S_ISBLK(file.st_mode)) return BackingOf(file, out, depth + 1);
  if (!S_ISREG(file.st_mode)) return true;
  uint64_t offset = 0, limit = 0;
  ReadNumber(loop + "offset", &offset);
  ReadNumber(loop + "sizelimit", &limit);
  *out = Backing{true, 0, file.st_dev, file.st_ino, offset, limit && offset + limit > offset ? offset + limit : UINT64_MAX};
  return true;
}

// Whether what open and source name share storage: the same whole disk, or
// overlapping bytes of one file.
bool HoldsSource(const struct stat& open, const struct stat& source) {
  Backing a, b;
  if (!BackingOf(open, &a) || !BackingOf(source, &b) || a.inFile != b.inFile) return false;
  if (!a.inFile) return a.disk == b.disk;
  return a.fileDevice == b.fileDevice && a.fileInode == b.fileInode && a.offset < b.end && b.offset < a.end;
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
    struct stat device {};
    device.st_mode = S_IFBLK;
    device.st_rdev = where.st_dev;
    return HoldsSource(device, source);
  }
  // FUSE and other anonymous devices: the mounted node names the disk, or
  // the process that serves the mount holds it.
  TargetMount mount;
  if (!FindMount(target, &mount)) return false;
  struct stat node {};
  if (stat(mount.source.c_str(), &node) == 0 && HoldsSource(node, source)) return true;
  return IsFuseFileSystem(mount.fileSystem) && FuseServerHoldsSource(source);
}
