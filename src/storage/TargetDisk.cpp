#include "storage/TargetDisk.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "storage/MountInfo.h"

namespace fsys = std::filesystem;

namespace {

bool Within(const std::string& path, const std::string& mount) {
  if (mount == "/") return true;
  return path.compare(0, mount.size(), mount) == 0 && (path.size() == mount.size() || path[mount.size()] == '/');
}

bool ReadDevNumber(const std::string& file, uint64_t* out) {
  std::ifstream in(file);
  unsigned ma = 0, mi = 0;
  char colon = 0;
  if (!(in >> ma >> colon >> mi) || colon != ':') return false;
  *out = makedev(ma, mi);
  return true;
}

}  // namespace

bool FindMount(const std::string& path, TargetMount* out) {
  std::error_code ec;
  const std::string canonical = fsys::canonical(path, ec).string();
  if (ec) return false;
  std::ifstream in("/proc/self/mountinfo");
  std::string line;
  size_t best = 0;
  bool found = false;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    std::string word;
    while (fields >> word) f.push_back(word);
    size_t dash = 0;
    for (size_t i = 6; i < f.size(); ++i) {
      if (f[i] == "-") {
        dash = i;
        break;
      }
    }
    if (f.size() < 5 || dash == 0 || dash + 2 >= f.size()) continue;
    std::string mountPoint = UnescapeMountField(f[4]);
    // The last mount of the longest matching point is the one in effect.
    if (Within(canonical, mountPoint) && mountPoint.size() >= best) {
      best = mountPoint.size();
      *out = {mountPoint, f[dash + 1], UnescapeMountField(f[dash + 2])};
      found = true;
    }
  }
  return found;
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
  if (stat(sourcePath.c_str(), &source) != 0 || !S_ISBLK(source.st_mode)) return false;
  struct stat where {};
  if (stat(target.c_str(), &where) != 0) return false;
  uint64_t targetDevice = where.st_dev;
  if (major(where.st_dev) == 0) {
    // FUSE and other anonymous devices: the mounted node names the disk.
    TargetMount mount;
    struct stat node {};
    if (!FindMount(target, &mount) || stat(mount.source.c_str(), &node) != 0 || !S_ISBLK(node.st_mode)) return false;
    targetDevice = node.st_rdev;
  }
  return WholeDiskOf(targetDevice) == WholeDiskOf(source.st_rdev);
}
