/*
 * Checks the places a command will write to before anything is written: the recovery folder, and
 * the JSON and save files. Each check works on the nearest existing ancestor and tests writability
 * through statvfs and faccessat without creating anything. CheckWritePaths runs before a scan;
 * CheckTarget runs after it, repeats the folder check, adds the checks that need the ticked tree,
 * and is the one function here that creates the target.
 */
#include "cli/TargetCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/TextIds.h"
#include "app/WideText.h"
#include "cli/CliText.h"
#include "cli/ProgressLine.h"
#include "fs/FileNode.h"

namespace fsys = std::filesystem;

namespace {

// The first checked file of 4 GiB or more, or null.
const CFileNode* FirstHugeCheckedFile(CFileNode* root) {
  // Depth-first walk with one sibling cursor per level; an unchecked node, or one without a
  // record, is passed over with its whole subtree.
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
    // 1ull << 32 is 4294967296 bytes, one byte more than the largest file FAT holds.
    if (!r->IsDirectory() && r->GetSize() >= (1ull << 32)) return n;
    pending.push_back(n->GetFirstChild());
  }
  return nullptr;
}

// target itself, or its nearest ancestor that exists.
std::string NearestExisting(const std::string& target) {
  std::error_code ec;
  // Made absolute so parent_path can climb; climbing stops at the first path that exists or at the
  // root, where has_relative_path is false, e.g. /mnt/usb/out/new gives /mnt/usb when only that
  // exists.
  fsys::path p = fsys::absolute(target, ec);
  if (ec) return target;
  while (!fsys::exists(p, ec) && p.has_relative_path()) p = p.parent_path();
  return p.string();
}

}  // namespace

bool CheckTargetFolder(const std::string& target, const std::string& sourcePath, bool force, std::string* error) {
  // Every check is made on the nearest folder that exists, before anything
  // is created: even an empty folder or a probe file made on the disk being
  // recovered can overwrite lost files.
  const std::string existing = NearestExisting(target);
  if (!force && TargetIsOnSource(existing, sourcePath)) {
    *error = "the target " + target + " is on the disk being recovered (" + sourcePath +
             "); saving there could overwrite lost files (use --force to save there anyway)";
    return false;
  }
  std::error_code ec;
  struct statvfs space {};
  if (!fsys::is_directory(existing, ec) || statvfs(existing.c_str(), &space) != 0) {
    *error = "the target " + target + " is not a folder that can be created";
    return false;
  }
  // Asked without writing: the folder must let us create in it.
  if ((space.f_flag & ST_RDONLY) || faccessat(AT_FDCWD, existing.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    // The message tells an existing folder that refuses writes apart from one that would still
    // have to be created.
    const char* what = fsys::exists(target, ec) ? " is not writable" : " is not a folder that can be created";
    *error = "the target " + target + what;
    return false;
  }
  return true;
}

bool CheckOutputFile(const std::string& path, const std::string& sourcePath, bool force, std::string* error) {
  std::error_code ec;
  const fsys::path absolute = fsys::absolute(path, ec);
  // A path ending in a separator has no filename and, like an existing folder, is refused.
  if (ec || !absolute.has_filename() || fsys::is_directory(absolute, ec)) {
    *error = CliText(qm::text::kIsAFolderNotA, {path});
    return false;
  }
  const std::string existing = NearestExisting(absolute.parent_path().string());
  if (!force && TargetIsOnSource(existing, sourcePath)) {
    *error = CliText(qm::text::kTheFileIsOnThe, {path, sourcePath});
    return false;
  }
  struct statvfs space {};
  if (!fsys::is_directory(existing, ec) || statvfs(existing.c_str(), &space) != 0 || (space.f_flag & ST_RDONLY) ||
      faccessat(AT_FDCWD, existing.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    *error = CliText(qm::text::kCannotBeWrittenItsFolder, {path});
    return false;
  }
  return true;
}

bool CheckWritePaths(const CliOptions& options, bool recovering, const std::string& sourcePath, std::string* error) {
  // Stops at the first failing path; the target is checked only when recovering, and each output
  // file only when it is named.
  if (recovering && !CheckTargetFolder(options.target, sourcePath, options.force, error)) return false;
  for (const std::string* file : {&options.jsonPath, &options.savePath}) {
    if (!file->empty() && !CheckOutputFile(*file, sourcePath, options.force, error)) return false;
  }
  return true;
}

bool CheckTarget(const std::string& target, const std::string& sourcePath, CFileSystemNode* root, bool force,
                 std::string* error) {
  if (!CheckTargetFolder(target, sourcePath, force, error)) return false;
  const std::string existing = NearestExisting(target);
  std::error_code ec;
  struct statvfs space {};
  // The space figures are read again because CheckTargetFolder does not hand them back.
  if (statvfs(existing.c_str(), &space) != 0) {
    *error = "the target " + target + " is not a folder that can be created";
    return false;
  }

  TargetMount mount;
  // FAT as the kernel or the FUSE driver mounts it (exFAT takes large files).
  if (FindMount(existing, &mount) &&
      (mount.fileSystem == "vfat" || mount.fileSystem == "msdos" || mount.fileSystem == "fuse.fusefat")) {
    if (const CFileNode* huge = FirstHugeCheckedFile(root)) {
      *error = "the target " + target + " is on a FAT volume, which cannot hold " + WideToUtf8(huge->GetName()) +
               " (4 GiB or more)";
      return false;
    }
  }
  TreeStatistics stats;
  root->GetTreeStatistics(&stats);
  // Blocks free to unprivileged users times fragment size, e.g. 1000 blocks of 4096 give 4096000
  // bytes, compared with the ticked files' total.
  const uint64_t free = static_cast<uint64_t>(space.f_bavail) * space.f_frsize;
  if (free < stats.checkedBytes) {
    *error = "the target " + target + " has " + SizeText(free) + " free, " + SizeText(stats.checkedBytes) +
             " are needed";
    return false;
  }

  // Creation errors are not reported here; the is_directory test below turns any failure into the
  // usual message.
  if (!fsys::exists(target, ec)) fsys::create_directories(target, ec);
  if (!fsys::is_directory(target, ec)) {
    *error = "the target " + target + " is not a folder that can be created";
    return false;
  }
  return true;
}
