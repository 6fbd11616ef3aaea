/*
 * Wraps a named POSIX semaphore. The creator owns the name and unlinks it on destruction, while
 * openers only close their handle.
 */
#include "platform/NamedSemaphore.h"

#include <fcntl.h>

#include <cerrno>
#include <ctime>

CNamedSemaphore::~CNamedSemaphore() {
  if (sem_) sem_close(sem_);
  if (!ownedName_.empty()) sem_unlink(ownedName_.c_str());
}

bool CNamedSemaphore::Create(const std::string& name) {
  // Removing a stale name first lets O_EXCL succeed; the new semaphore starts with zero posts.
  sem_unlink(name.c_str());
  sem_t* s = sem_open(name.c_str(), O_CREAT | O_EXCL, 0600, 0);
  if (s == SEM_FAILED) return false;
  sem_ = s;
  ownedName_ = name;
  return true;
}

bool CNamedSemaphore::Open(const std::string& name) {
  sem_t* s = sem_open(name.c_str(), 0);
  if (s == SEM_FAILED) return false;
  sem_ = s;
  return true;
}

bool CNamedSemaphore::Post() { return sem_ && sem_post(sem_) == 0; }

bool CNamedSemaphore::TryWait() {
  if (!sem_) return false;
  while (sem_trywait(sem_) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool CNamedSemaphore::WaitFor(int timeoutMs) {
  if (!sem_) {
    errno = EBADF;
    return false;
  }
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += timeoutMs / 1000;
  // Adds the timeout to the monotonic clock's current time: 1500 ms adds 1 s and 500,000,000 ns,
  // and nanoseconds reaching one billion are carried into seconds.
  deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  // The deadline is absolute, so retrying after EINTR does not extend the wait.
  while (sem_clockwait(sem_, CLOCK_MONOTONIC, &deadline) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

void CNamedSemaphore::Clear() {
  while (TryWait()) {
  }
}
