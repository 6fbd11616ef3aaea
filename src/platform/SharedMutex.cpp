#include "platform/SharedMutex.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <new>

namespace {
// Written last by the creator, so an opener never uses a half-made mutex.
constexpr uint32_t kReady = 0x584D5451;  // "QTMX"
}  // namespace

struct CSharedMutex::Shared {
  std::atomic<uint32_t> ready;
  pthread_mutex_t mutex;
};

CSharedMutex::~CSharedMutex() = default;

bool CSharedMutex::Create(const std::string& name) {
  shared_ = nullptr;
  if (!memory_.Create(name, sizeof(Shared))) return false;
  auto* s = new (memory_.Data()) Shared;
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  int rc = pthread_mutex_init(&s->mutex, &attr);
  pthread_mutexattr_destroy(&attr);
  if (rc != 0) {
    memory_.Close();
    errno = rc;
    return false;
  }
  s->ready.store(kReady, std::memory_order_release);
  shared_ = s;
  return true;
}

bool CSharedMutex::Open(const std::string& name) {
  shared_ = nullptr;
  if (!memory_.Open(name, sizeof(Shared))) return false;
  auto* s = static_cast<Shared*>(memory_.Data());
  if (s->ready.load(std::memory_order_acquire) != kReady) {
    memory_.Close();
    errno = EAGAIN;
    return false;
  }
  shared_ = s;
  return true;
}

bool CSharedMutex::IsOpen() const { return shared_ != nullptr; }

bool CSharedMutex::Lock(int timeoutMs) {
  if (!shared_) return false;
  // A wall-clock deadline: pthread_mutex_timedlock is the form every tool
  // (the thread sanitizer among them) understands.
  timespec deadline{};
  clock_gettime(CLOCK_REALTIME, &deadline);
  deadline.tv_sec += timeoutMs / 1000;
  deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  int rc = pthread_mutex_timedlock(&shared_->mutex, &deadline);
  if (rc == EOWNERDEAD) {
    // The holder died; what it guards is left consistent by its users
    // (counts are updated after the bytes), so carry on.
    pthread_mutex_consistent(&shared_->mutex);
    return true;
  }
  if (rc != 0) errno = rc;
  return rc == 0;
}

void CSharedMutex::Unlock() {
  if (shared_) pthread_mutex_unlock(&shared_->mutex);
}
