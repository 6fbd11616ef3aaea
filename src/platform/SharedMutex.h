// A mutex shared by several processes, kept in a small shared-memory object
// of its own name.
//
// It is a robust, process-shared pthread mutex rather than a named
// semaphore: when a process dies while holding it (a crash in the middle of
// a log append), the next locker is told so and takes it over, the way a
// waiter gets an abandoned mutex, instead of every later lock timing out.
#pragma once

#include <string>

#include "platform/SharedMemory.h"

class CSharedMutex {
public:
  CSharedMutex() = default;
  ~CSharedMutex();
  CSharedMutex(const CSharedMutex&) = delete;
  CSharedMutex& operator=(const CSharedMutex&) = delete;

  // The owner makes a fresh mutex under the name; others open it.
  bool Create(const std::string& name);
  bool Open(const std::string& name);
  bool IsOpen() const;

  // Waits up to timeoutMs; true when this thread now holds the mutex. A
  // mutex abandoned by a dead holder is taken over.
  bool Lock(int timeoutMs);
  void Unlock();

private:
  struct Shared;
  Shared* shared_ = nullptr;
  CSharedMemory memory_;
};
