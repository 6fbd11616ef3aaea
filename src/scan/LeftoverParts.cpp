/*
 * Finds and deletes temporary part files whose process has stopped, walking a target folder tree
 * without recursion. ParseTemporaryName checks a name's prefix and suffix and its "PID-N" middle,
 * then extracts the PID. RemoveLeftoverParts keeps a stack of open folder handles, one per level,
 * and descends depth first. It stays on the top folder's device and follows no symbolic link. It
 * deletes only regular files whose PID is neither this process nor still running. A depth limit
 * and a folder count bound how far the walk goes.
 */
#include "scan/LeftoverParts.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "app/Log.h"

namespace {

// A bound on the folders looked into, so that a target such as a home
// folder does not turn into a walk of the whole disk.
constexpr size_t kMaxFolders = 10000;

// An empty string is rejected, so "123-.part" fails on its empty counter.
bool AllDigits(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

// A PID we cannot signal for want of permission still runs.
bool ProcessRuns(long pid) { return kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH; }

}  // namespace

bool ParseTemporaryName(const std::string& name, long* pid) {
  static const std::string kPrefix = ".quillmark-";
  static const std::string kSuffix = ".part";
  // The <= rejects a name that is only prefix and suffix, so the middle is never empty;
  // ".quillmark-123-4.part" passes with middle "123-4".
  if (name.size() <= kPrefix.size() + kSuffix.size() || name.compare(0, kPrefix.size(), kPrefix) != 0 ||
      name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0) {
    return false;
  }
  const std::string middle = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  const size_t dash = middle.find('-');
  // The dash may sit at most at index 9, which allows 1 to 9 PID digits, so stol cannot overflow
  // even a 32-bit long. A dash at index 0 leaves an empty PID, which AllDigits rejects.
  if (dash == std::string::npos || dash > 9 || !AllDigits(middle.substr(0, dash)) ||
      !AllDigits(middle.substr(dash + 1))) {
    return false;
  }
  *pid = std::stol(middle.substr(0, dash));
  // PID 0 is refused, because kill with PID 0 would address the caller's process group.
  return *pid > 0;
}

size_t RemoveLeftoverParts(const std::string& target) {
  DIR* top = opendir(target.c_str());
  // A target that cannot be opened removes nothing and returns 0.
  if (!top) return 0;
  struct stat topStat {};
  // The top folder's device number is what the walk compares against to stay on one file system.
  if (fstat(dirfd(top), &topStat) != 0) {
    closedir(top);
    return 0;
  }
  // Depth first, one open folder per level.
  std::vector<DIR*> open{top};
  size_t folders = 1, removed = 0;
  while (!open.empty()) {
    DIR* dir = open.back();
    // When a folder is exhausted it is closed and popped, and the walk resumes reading its parent
    // where it left off.
    const dirent* e = readdir(dir);
    if (!e) {
      closedir(dir);
      open.pop_back();
      continue;
    }
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    // With AT_SYMLINK_NOFOLLOW, a symbolic link is stat'd as itself and so is neither regular nor
    // a folder. Entries on another device, such as mount points, are skipped.
    if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_dev != topStat.st_dev) continue;
    long pid = 0;
    if (S_ISREG(st.st_mode) && ParseTemporaryName(name, &pid) && pid != getpid() && !ProcessRuns(pid)) {
      // A failed unlink is passed over silently and not counted.
      if (unlinkat(dirfd(dir), e->d_name, 0) == 0) {
        ++removed;
        LogA(LOG_INFO, "removed %s, left by a stopped run", name.c_str());
      }
    } else if (S_ISDIR(st.st_mode) && open.size() <= kLeftoverDepth && folders < kMaxFolders) {
      // O_DIRECTORY and O_NOFOLLOW make this open fail if the entry is no longer a folder or has
      // become a link.
      const int fd = openat(dirfd(dir), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      DIR* sub = fd >= 0 ? fdopendir(fd) : nullptr;
      if (sub) {
        open.push_back(sub);
        ++folders;
      } else if (fd >= 0) {
        close(fd);
      }
    }
  }
  return removed;
}
