// Single-instance lock: an exclusive flock on a lock file, held for the life
// of the process (the descriptor is never handed to child processes).
#pragma once

#include <string>

class CInstanceLock {
public:
  enum Result { kAcquired, kTaken, kFailed };

  CInstanceLock() = default;
  ~CInstanceLock();
  CInstanceLock(const CInstanceLock&) = delete;
  CInstanceLock& operator=(const CInstanceLock&) = delete;

  // kTaken when another process holds the lock; kFailed when the file could
  // not be opened or locked for another reason.
  Result Acquire(const std::string& path);

private:
  int fd_ = -1;
};
