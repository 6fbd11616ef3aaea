/*
 * Maps a FILETIME to a day folder inside a year folder under parent. Both are made on first
 * request and cached by name, so later files from the same day reuse the open folder.
 */
#include "scan/DateFolders.h"

#include <cstdio>
#include <ctime>

#include "fs/FileTime.h"
#include "scan/UniqueNames.h"

const TargetFolder* DateFolders::ForTime(const TargetFolder& parent, uint64_t fileTime) {
  const time_t seconds = static_cast<time_t>(UnixFromFileTime(fileTime));
  struct tm t {};
  // A time gmtime_r cannot break down, or a closed parent, gives null before anything is made or
  // cached.
  if (!gmtime_r(&seconds, &t) || !parent.IsOpen()) return nullptr;
  char year[16], day[32];
  std::snprintf(year, sizeof(year), "%04d", t.tm_year + 1900);
  std::snprintf(day, sizeof(day), "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  auto dayIt = days_.find(day);
  // A day seen before returns its cached folder, or null if making it failed that first time.
  if (dayIt != days_.end()) return dayIt->second.IsOpen() ? &dayIt->second : nullptr;
  // Made once each: a folder that could not be made is not tried again.
  TargetFolder& yearFolder = years_[year];
  if (!yearFolder.IsOpen()) CreateUniqueFolder(parent, year, &yearFolder);
  TargetFolder& dayFolder = days_[day];
  // When the year folder is closed, the day entry is still added unopened, so that day returns
  // null from then on.
  if (yearFolder.IsOpen()) CreateUniqueFolder(yearFolder, day, &dayFolder);
  return dayFolder.IsOpen() ? &dayFolder : nullptr;
}
