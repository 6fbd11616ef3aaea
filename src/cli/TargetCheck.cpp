#include "cli/TargetCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/WideText.h"
#include "cli/ProgressLine.h"
#include "fs/FileNode.h"

namespace fsys = std::filesystem;

namespace {

// Mount points escape blanks and a few other characters as \ooo.
std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 4 <= text.size()) {
      const std::string digits = text.substr(i + 1, 3);
      if (digits.find_first_not_of("01234567") == std::string::npos) {
        out.push_back(static_cast<char>(std::stoi(digits, nullptr, 8)));
        i += 3;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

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

// The first checked file of 4 GiB or more, or null.
const CFileNode* FirstHugeCheckedFile(CFileNode* root) {
  std::vector<CFileNode*> pending{root->GetFirstChild()};
  while (!pending.empty()) {
    CFileNode* n = pending.back();
    if (!n) {
      pending.pop_back();
      continue;
    }
    pending.back() = n->GetNextSibling();
    const IFileProperties* r = n->GetRecord();
    if (!r || r->GetCheckState() == CHECK_NONE) continue;
    if (!r->IsDirectory() && r->GetSize() >= (1ull << 32)) return n;
    pending.push_back(n->GetFirstChild());
  }
  return nullptr;
}

// target itself, or its nearest ancestor that exists.
std::string NearestExisting(const std::string& target) {
  std::error_code ec;
  fsys::path p = fsys::absolute(target, ec);
  if (ec) return target;
  while (!fsys::exists(p, ec) && p.has_relative_path()) p = p.parent_path();
  return p.string();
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
    std::string mountPoint = Unescape(f[4]);
    // The last mount of the longest matching point is the one in effect.
    if (Within(canonical, mountPoint) && mountPoint.size() >= best) {
      best = mountPoint.size();
      *out = {mountPoint, f[dash + 1], Unescape(f[dash + 2])};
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

bool CheckTarget(const std::string& target, const std::string& sourcePath, CFileSystemNode* root, bool force,
                 std::string* error) {
  // Decided on the nearest folder that exists, before anything is created:
  // even an empty folder made on the disk being recovered can overwrite lost
  // files.
  if (!force && TargetIsOnSource(NearestExisting(target), sourcePath)) {
    *error = "the target " + target + " is on the disk being recovered (" + sourcePath +
             "); saving there could overwrite lost files (use --force to save there anyway)";
    return false;
  }
  std::error_code ec;
  if (!fsys::exists(target, ec)) fsys::create_directories(target, ec);
  if (!fsys::is_directory(target, ec)) {
    *error = "the target " + target + " is not a folder that can be created";
    return false;
  }
  // A write test, as the target may be read-only or not ours.
  std::string probe = (fsys::path(target) / ".quillmark-write-test").string();
  int fd = open(probe.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = "the target " + target + " is not writable";
    return false;
  }
  close(fd);
  unlink(probe.c_str());

  TargetMount mount;
  if (FindMount(target, &mount) && (mount.fileSystem == "vfat" || mount.fileSystem == "msdos")) {
    if (const CFileNode* huge = FirstHugeCheckedFile(root)) {
      *error = "the target " + target + " is on a FAT volume, which cannot hold " + WideToUtf8(huge->GetName()) +
               " (4 GiB or more)";
      return false;
    }
  }
  struct statvfs space {};
  TreeStatistics stats;
  root->GetTreeStatistics(&stats);
  if (statvfs(target.c_str(), &space) == 0) {
    const uint64_t free = static_cast<uint64_t>(space.f_bavail) * space.f_frsize;
    if (free < stats.checkedBytes) {
      *error = "the target " + target + " has " + SizeText(free) + " free, " + SizeText(stats.checkedBytes) +
               " are needed";
      return false;
    }
  }
  return true;
}
