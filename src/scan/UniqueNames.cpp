#include "scan/UniqueNames.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "scan/SafeFileName.h"
#include "scan/TargetOwner.h"

namespace {

std::string Suffix(int n) {
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "_%03d", n);
  return suffix;
}

std::string Variant(const std::string& name, int n) {
  std::string stem, extension;
  SplitExtension(name, &stem, &extension);
  return JoinWithSuffix(stem, Suffix(n), extension);
}

// O_EXCL never follows a link: an existing link counts as an existing name.
int CreateNewFile(const TargetFolder& folder, const std::string& name) {
  int fd;
  do {
    fd = openat(folder.Fd(), name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  qm::GiveToInvokingUser(fd);
  return fd;
}

// Moves temp to name in folder unless name exists. Where the file system
// cannot refuse to replace in one step, a hard link does the same; where it
// has no links either (FAT, exFAT), the name is checked first: nothing but
// this run writes in a folder it created.
bool RenameNoReplace(const TargetFolder& folder, const std::string& temp, const std::string& name) {
  if (renameat2(folder.Fd(), temp.c_str(), folder.Fd(), name.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
  if (linkat(folder.Fd(), temp.c_str(), folder.Fd(), name.c_str(), 0) == 0) {
    unlinkat(folder.Fd(), temp.c_str(), 0);
    return true;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) return false;
  struct stat st {};
  if (fstatat(folder.Fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return false;
  }
  if (errno != ENOENT) return false;
  return renameat(folder.Fd(), temp.c_str(), folder.Fd(), name.c_str()) == 0;
}

}  // namespace

bool CreateTemporaryFile(const TargetFolder& folder, TemporaryFile* out) {
  static std::atomic<unsigned> counter{0};
  static const std::string prefix = ".quillmark-" + std::to_string(getpid()) + "-";
  for (int attempt = 0; attempt < kMaxNameVariants; ++attempt) {
    const std::string name = prefix + std::to_string(counter++) + ".part";
    const int fd = CreateNewFile(folder, name);
    if (fd >= 0) {
      out->fd = fd;
      out->name = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  errno = EEXIST;
  return false;
}

bool RenameToUniqueName(const TargetFolder& folder, const std::string& temp, const std::string& name,
                        std::string* path) {
  for (int n = -1; n < kMaxNameVariants; ++n) {
    const std::string candidate = n < 0 ? name : Variant(name, n);
    if (RenameNoReplace(folder, temp, candidate)) {
      *path = JoinPath(folder.Path(), candidate);
      return true;
    }
    if (errno != EEXIST && errno != ENOTEMPTY) return false;
  }
  errno = EEXIST;
  return false;
}

bool CreateUniqueFolder(const TargetFolder& parent, const std::string& name, TargetFolder* out) {
  std::string candidate = name;
  for (int n = -1; n < kMaxNameVariants; ++n) {
    if (n >= 0) candidate = JoinWithSuffix(name, Suffix(n), "");
    if (mkdirat(parent.Fd(), candidate.c_str(), 0777) == 0) {
      if (!out->OpenChild(parent, candidate)) return false;
      qm::GiveToInvokingUser(out->Fd());
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}
