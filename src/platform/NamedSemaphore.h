// A named POSIX semaphore used as a signal between processes: one side posts,
// the other consumes.
#pragma once

#include <semaphore.h>

#include <string>

class CNamedSemaphore {
public:
  CNamedSemaphore() = default;
  ~CNamedSemaphore();
  CNamedSemaphore(const CNamedSemaphore&) = delete;
  CNamedSemaphore& operator=(const CNamedSemaphore&) = delete;

  // The owner makes a fresh semaphore at zero (replacing a stale one); the
  // name is removed when the owner goes. Others open it.
  bool Create(const std::string& name);
  bool Open(const std::string& name);
  bool IsOpen() const { return sem_ != nullptr; }

  // Async-signal-safe.
  bool Post();
  // Consumes one post if there is one.
  bool TryWait();
  // Waits up to timeoutMs for a post and consumes it. False on time-out or
  // failure; errno tells them apart (ETIMEDOUT on time-out).
  bool WaitFor(int timeoutMs);
  // Consumes every pending post, so that several posts count as one signal.
  void Clear();

private:
  sem_t* sem_ = nullptr;
  std::string ownedName_;
};
