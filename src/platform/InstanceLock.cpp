#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

CInstanceLock::~CInstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

CInstanceLock::Result CInstanceLock::Acquire(const std::string& path) {
  if (fd_ >= 0) return kAcquired;
  // The folder may be shared by every user (/run/lock, /tmp): never follow a
  // link planted under the fixed name.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return kFailed;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    int err = errno;
    ::close(fd);
    return err == EWOULDBLOCK ? kTaken : kFailed;
  }
  fd_ = fd;
  return kAcquired;
}
