/*
 * Owns one directory descriptor with its path for messages; a move hands the descriptor over and
 * leaves the source closed, and Open and OpenChild close first, so a failure leaves the object
 * closed.
 */
#include "scan/TargetFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

TargetFolder::TargetFolder(TargetFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

TargetFolder& TargetFolder::operator=(TargetFolder&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

bool TargetFolder::Open(const std::string& path) {
  Close();
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  fd_ = fd;
  path_ = path;
  return true;
}

bool TargetFolder::OpenChild(const TargetFolder& parent, const std::string& name) {
  Close();
  // O_NOFOLLOW makes the open fail when name is a symbolic link.
  int fd = openat(parent.Fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  fd_ = fd;
  path_ = JoinPath(parent.Path(), name);
  return true;
}

void TargetFolder::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  path_.clear();
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  // An empty folder gives name alone; a trailing slash is not doubled.
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}
