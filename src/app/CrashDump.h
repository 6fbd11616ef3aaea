// The text dump written when the working process dies of a fatal signal:
// what happened, where, the call stack and the tail of the log text not yet
// saved. Everything here is async-signal-safe.
#pragma once

#include <signal.h>

#include <cstdint>

struct CrashDumpInfo {
  const char* title = nullptr;  // product name and version
  int signal = 0;
  const siginfo_t* info = nullptr;
  // The shared log buffer (count then text) or null.
  const unsigned char* logBuffer = nullptr;
  uint32_t logCapacity = 0;
};

// The most of the log's tail a dump holds.
inline constexpr uint32_t kCrashDumpLogTail = 16384;

void WriteCrashDump(int fd, const CrashDumpInfo& dump);
