#include "app/FMappingLog.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "app/ObjectNames.h"

// Failures are reported through the empty trace form: the sink must never
// log through itself.

CFMappingLog::CFMappingLog(int mode) {
  // The owner makes the mutex first, so that whoever finds the buffer also
  // finds its mutex.
  if (mode == kCreate) {
    if (!mutex_.Create(SharedObjectName(kLogMutexName)))
      LogTraceA("CFMappingLog::CFMappingLog CreateMutex GetLastError %d", errno);
    InitFileMapping(mode);
  } else {
    InitFileMapping(mode);
    if (!mutex_.Open(SharedObjectName(kLogMutexName)))
      LogTraceA("CFMappingLog::CFMappingLog OpenMutex GetLastError %d", errno);
  }
  // Without its mutex the buffer cannot be used safely.
  if (!mutex_.IsOpen()) {
    view_ = nullptr;
    capacity_ = 0;
    mapping_.Close();
  }
}

bool CFMappingLog::OpenW(const wchar_t*) { return true; }
bool CFMappingLog::OpenA(const char*) { return true; }

bool CFMappingLog::InitFileMapping(int mode) {
  view_ = nullptr;
  capacity_ = 0;
  std::string name = SharedObjectName(kLogBufferName);
  bool ok = mode == kCreate ? mapping_.Create(name, kBufferSize) : mapping_.Open(name, kBufferSize);
  if (!ok) {
    LogTraceA("CFMappingLog::InitFileMapping OpenFileMapping or CreateFileMapping GetLastError %d", errno);
    return false;
  }
  view_ = static_cast<unsigned char*>(mapping_.Data());
  capacity_ = kBufferSize;
  // Opening discards what was waiting: a new working process starts with an
  // empty buffer.
  StoreCount(0);
  return true;
}

uint32_t CFMappingLog::LoadCount() const {
  return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(view_)).load(std::memory_order_relaxed);
}

void CFMappingLog::StoreCount(uint32_t count) {
  std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(view_)).store(count, std::memory_order_relaxed);
}

bool CFMappingLog::Write(const void* bytes, int count) {
  if (!view_) return false;
  if (!mutex_.Lock(kLockTimeoutMs)) {
    LogTraceA("CFMappingLog::Write WaitForSingleObject GetLastError %d", errno);
    return false;
  }
  bool ok = false;
  if (bytes && count > 0) {
    uint64_t used = LoadCount();
    if (used + static_cast<uint64_t>(count) + 4 <= capacity_) {
      std::memcpy(view_ + 4 + used, bytes, static_cast<size_t>(count));
      // The count moves only after the bytes are in place: a writer dying
      // half-way leaves the buffer as it was.
      StoreCount(static_cast<uint32_t>(used + static_cast<uint64_t>(count)));
      ok = true;
    }
  }
  mutex_.Unlock();
  return ok;
}

bool CFMappingLog::SaveAsFile(int fd) {
  if (fd < 0 || !view_) return false;
  if (!mutex_.Lock(kLockTimeoutMs)) {
    LogTraceA("CFMappingLog::SaveAsFile WaitForSingleObject GetLastError %d", errno);
    return false;
  }
  uint32_t used = LoadCount();
  bool ok = false;
  // A count that would reach past the mapping is damage, not text.
  if (used <= capacity_ - 4) {
    const unsigned char* p = view_ + 4;
    size_t left = used;
    while (left > 0) {
      ssize_t n = ::write(fd, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      p += n;
      left -= static_cast<size_t>(n);
    }
    ok = left == 0;
  }
  StoreCount(0);
  mutex_.Unlock();
  return ok;
}

bool CFMappingLog::HasText() const { return view_ && LoadCount() != 0; }
