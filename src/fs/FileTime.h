// FILETIME values: 64-bit counts of 100 ns since 1601-01-01 UTC.
#pragma once

#include <cstdint>
#include <ctime>

constexpr uint64_t kFileTimeUnixEpoch = 116444736000000000ull;  // 1970-01-01
constexpr uint64_t kFileTimeTicksPerSecond = 10000000ull;

// 0 for times before 1970.
inline uint64_t FileTimeFromUnix(int64_t seconds, uint32_t nanoseconds = 0) {
  if (seconds < 0) return 0;
  return kFileTimeUnixEpoch + static_cast<uint64_t>(seconds) * kFileTimeTicksPerSecond + nanoseconds / 100;
}

// Seconds since 1970 (negative before), with the remaining nanoseconds.
inline int64_t UnixFromFileTime(uint64_t fileTime, uint32_t* nanoseconds = nullptr) {
  int64_t ticks = static_cast<int64_t>(fileTime - kFileTimeUnixEpoch);
  if (fileTime < kFileTimeUnixEpoch) ticks = -static_cast<int64_t>(kFileTimeUnixEpoch - fileTime);
  int64_t seconds = ticks / static_cast<int64_t>(kFileTimeTicksPerSecond);
  int64_t rest = ticks % static_cast<int64_t>(kFileTimeTicksPerSecond);
  if (rest < 0) {
    rest += kFileTimeTicksPerSecond;
    --seconds;
  }
  if (nanoseconds) *nanoseconds = static_cast<uint32_t>(rest * 100);
  return seconds;
}

// A calendar date and time (no time zone) as a FILETIME; 0 when invalid.
uint64_t FileTimeFromCalendar(int year, int month, int day, int hour, int minute, int second, int milliseconds = 0);
