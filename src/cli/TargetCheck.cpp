#include "cli/TargetCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/WideText.h"
#include "cli/ProgressLine.h"
#include "fs/FileNode.h"

namespace fsys = std::filesystem;

namespace {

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
  // FAT as the kernel or the FUSE driver mounts it (exFAT takes large files).
  if (FindMount(target, &mount) &&
      (mount.fileSystem == "vfat" || mount.fileSystem == "msdos" || mount.fileSystem == "fuse.fusefat")) {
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
