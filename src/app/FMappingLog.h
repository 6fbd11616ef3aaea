// Log sink over the shared log buffer: the working process appends lines,
// the launcher's watchdog empties them into the log file.
//
// Layout (both processes rely on it): a 4-byte little-endian count of text
// bytes in use, then the text, lines appended in order. Every append and
// every drain holds the buffer's cross-process mutex.
#pragma once

#include <cstdint>

#include "app/Log.h"
#include "platform/SharedMemory.h"
#include "platform/SharedMutex.h"

class CFMappingLog : public ILog {
public:
  enum Mode { kCreate = 0, kOpen = 1 };
  static constexpr uint32_t kBufferSize = 0x20000;
  static constexpr int kLockTimeoutMs = 1000;

  explicit CFMappingLog(int mode);
  ~CFMappingLog() override = default;
  CFMappingLog(const CFMappingLog&) = delete;
  CFMappingLog& operator=(const CFMappingLog&) = delete;

  bool OpenW(const wchar_t* name) override;
  bool OpenA(const char* name) override;
  // Appends the bytes whole, or nothing when they do not fit.
  bool Write(const void* bytes, int count) override;

  // Creates (mode 0) or opens (mode 1) the buffer and empties it.
  bool InitFileMapping(int mode);
  // Writes the text in use to the descriptor at its position and empties
  // the buffer.
  bool SaveAsFile(int fd);
  bool HasText() const;

  // The mapped buffer, for the crash dump, which reads it without the lock.
  const unsigned char* View() const { return view_; }
  uint32_t Capacity() const { return capacity_; }

private:
  uint32_t LoadCount() const;
  void StoreCount(uint32_t count);

  CSharedMemory mapping_;
  CSharedMutex mutex_;
  unsigned char* view_ = nullptr;
  uint32_t capacity_ = 0;
};
