/*
 * Checks conversions between Unix seconds plus nanoseconds and 100 ns ticks counted from 1601, in
 * both directions. Also checks the calendar builder, which gives 0 for dates that do not exist,
 * for out-of-range fields and for dates before 1601.
 */
#include <gtest/gtest.h>

#include "fs/FileTime.h"

TEST(FileTime, UnixConversionsBothWays) {
  // For example, 1 s and 100 ns becomes epoch + 10,000,000 + 1 ticks.
  struct Case { int64_t seconds; uint32_t ns; uint64_t fileTime; } cases[] = {
      {0, 0, kFileTimeUnixEpoch},
      {1, 100, kFileTimeUnixEpoch + 10000001},
      {-1, 0, kFileTimeUnixEpoch - 10000000},                 // before 1970 still converts
      {315532800, 0, FileTimeFromCalendar(1980, 1, 1, 0, 0, 0)},
      {1700000000, 123456700, 133444736001234567ull},
      {-kFileTimeUnixEpochSeconds + 1, 0, 10000000},          // one second after 1601
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(FileTimeFromUnix(c.seconds, c.ns), c.fileTime);
    // ns starts nonzero, so the zero expected in the first case proves it was written.
    uint32_t ns = 1;
    EXPECT_EQ(UnixFromFileTime(c.fileTime, &ns), c.seconds);
    // Nanoseconds come back cut to whole 100 ns ticks.
    EXPECT_EQ(ns, c.ns / 100 * 100);
  }
  // Results outside the range give 0: before 1601, overflowing seconds, and a nanosecond part of a
  // whole second.
  EXPECT_EQ(FileTimeFromUnix(-kFileTimeUnixEpochSeconds - 1), 0u);  // before 1601
  EXPECT_EQ(FileTimeFromUnix(INT64_MAX), 0u);
  EXPECT_EQ(FileTimeFromUnix(0, 1000000000u), 0u);
  uint32_t ns = 0;
  // UINT64_MAX is 1,844,674,407,370 s plus 9,551,615 ticks, and the ticks are 955,161,500 ns.
  EXPECT_EQ(UnixFromFileTime(UINT64_MAX, &ns), 1844674407370 - kFileTimeUnixEpochSeconds);
  EXPECT_EQ(ns, 955161500u);
}

TEST(FileTime, CalendarDatesThatDoNotExistGiveZero) {
  EXPECT_EQ(FileTimeFromCalendar(1601, 1, 1, 0, 0, 1), 10000000u);
  EXPECT_EQ(FileTimeFromCalendar(2000, 2, 29, 23, 59, 59, 999), FileTimeFromUnix(951868799, 999000000));
  // 1900 is not a leap year under the century rule, so its 29 February is rejected like 1981's.
  struct Case { int y, mo, d, h, mi, s; } invalid[] = {
      {1981, 2, 29, 0, 0, 0}, {1900, 2, 29, 0, 0, 0}, {1980, 13, 1, 0, 0, 0}, {1980, 0, 1, 0, 0, 0},
      {1980, 4, 31, 0, 0, 0}, {1980, 1, 0, 0, 0, 0},  {1980, 1, 1, 24, 0, 0}, {1980, 1, 1, 0, 60, 0},
      {1980, 1, 1, 0, 0, 60}, {1600, 12, 31, 0, 0, 0},
  };
  for (const Case& c : invalid)
    EXPECT_EQ(FileTimeFromCalendar(c.y, c.mo, c.d, c.h, c.mi, c.s), 0u) << c.y << "-" << c.mo << "-" << c.d;
}
