/*
 * Turns a calendar date and time into a FILETIME: it checks every field, counts civil days since
 * 1601-01-01 with a proleptic Gregorian day count, and scales the seconds and milliseconds to 100
 * ns ticks.
 */
#include "fs/FileTime.h"

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Shifts the year so it starts in March, which puts any leap day at the end of the shifted year;
  // 2000-02-29 counts in shifted year 1999.
  y -= m <= 2;
  // Floors the division for negative years: year -1 gives era -1, not 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the March-based year: March 1 gives 0, and January 1 gives (153*10+2)/5 = 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // The final offset moves the count so that 1970-01-01 gives 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

uint64_t FileTimeFromCalendar(int year, int month, int day, int hour, int minute, int second, int milliseconds) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1601 || year > 30827 || month < 1 || month > 12 || day < 1) return 0;
  // February has 29 days only in leap years: 2000 gets 29, 1900 gets 28.
  int dim = kDays[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0);
  if (day > dim || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      milliseconds < 0 || milliseconds > 999)
    return 0;
  // Subtracting the count for 1601-01-01 makes that date day 0, so 1601-01-02 gives 1.
  int64_t days1601 = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
                     DaysFromCivil(1601, 1, 1);
  int64_t seconds = days1601 * 86400 + hour * 3600 + minute * 60 + second;
  // Each millisecond is 10,000 ticks: 1601-01-01 00:00:01.500 gives 10,000,000 + 5,000,000 =
  // 15,000,000.
  return static_cast<uint64_t>(seconds) * kFileTimeTicksPerSecond + static_cast<uint64_t>(milliseconds) * 10000;
}
