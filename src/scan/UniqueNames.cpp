#include "scan/UniqueNames.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "app/Log.h"
#include "scan/SafeFileName.h"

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
  return fd;
}

bool CreateVariant(const TargetFolder& folder, const std::string& name, CreatedFile* out) {
  for (int n = 0; n < kMaxNameVariants; ++n) {
    std::string candidate = Variant(name, n);
    int fd = CreateNewFile(folder, candidate);
    if (fd >= 0) {
      out->fd = fd;
      out->path = JoinPath(folder.Path(), candidate);
      return true;
    }
    if (errno != EEXIST) {
      LogA(LOG_DEBUG, "Error code:%d", errno);
      return false;
    }
  }
  LogA(LOG_DEBUG, "Error code:%d", EEXIST);
  return false;
}

}  // namespace

bool CreateUniqueFolder(const TargetFolder& parent, const std::string& name, TargetFolder* out) {
  std::string candidate = name;
  for (int n = -1; n < kMaxNameVariants; ++n) {
    if (n >= 0) candidate = JoinWithSuffix(name, Suffix(n), "");
    if (mkdirat(parent.Fd(), candidate.c_str(), 0777) == 0) return out->OpenChild(parent, candidate);
    if (errno != EEXIST) return false;
  }
  return false;
}

bool MakeUniqueFilePath(const TargetFolder* folder, const TargetFolder& target, const std::string& name,
                        CreatedFile* out) {
  const TargetFolder* where = folder && folder->IsOpen() ? folder : &target;
  int fd = CreateNewFile(*where, name);
  if (fd < 0 && (errno == ENOENT || errno == ENAMETOOLONG) && where != &target) {
    where = &target;
    fd = CreateNewFile(*where, name);
  }
  if (fd >= 0) {
    out->fd = fd;
    out->path = JoinPath(where->Path(), name);
    return true;
  }
  if (errno == EEXIST) return CreateVariant(*where, name, out);
  LogA(LOG_DEBUG, "Error code:%d", errno);
  return false;
}
