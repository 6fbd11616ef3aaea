// FILETIME values: 64-bit counts of 100 ns since 1601-01-01 UTC.
#pragma once

#include <cstdint>
#include <ctime>

constexpr uint64_t kFileTimeUnixEpoch = 116444736000000000ull;  // 1970-01-01
constexpr uint64_t kFileTimeTicksPerSecond = 10000000ull;

constexpr int64_t kFileTimeUnixEpochSeconds = 11644473600;  // from 1601 to 1970

// A Unix time as a FILETIME; 0 (unknown) before 1601 or beyond the range.
inline uint64_t FileTimeFromUnix(int64_t seconds, uint32_t nanoseconds = 0) {
  if (seconds < -kFileTimeUnixEpochSeconds || seconds > INT64_MAX - kFileTimeUnixEpochSeconds) return 0;
  if (nanoseconds >= 1000000000u) return 0;
  const uint64_t since1601 = static_cast<uint64_t>(seconds + kFileTimeUnixEpochSeconds);
  if (since1601 > (UINT64_MAX - nanoseconds / 100) / kFileTimeTicksPerSecond) return 0;
  return since1601 * kFileTimeTicksPerSecond + nanoseconds / 100;
}

// Seconds since 1970 (negative before), with the remaining nanoseconds.
inline int64_t UnixFromFileTime(uint64_t fileTime, uint32_t* nanoseconds = nullptr) {
  if (nanoseconds) *nanoseconds = static_cast<uint32_t>(fileTime % kFileTimeTicksPerSecond) * 100;
  return static_cast<int64_t>(fileTime / kFileTimeTicksPerSecond) - kFileTimeUnixEpochSeconds;
}

// A calendar date and time (no time zone) as a FILETIME; 0 when invalid.
uint64_t FileTimeFromCalendar(int year, int month, int day, int hour, int minute, int second, int milliseconds = 0);
