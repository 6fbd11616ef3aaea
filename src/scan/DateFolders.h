// The "YYYY/YYYY-MM-DD" folders carved photos and clips are sorted into by
// their capture time, made under one folder of the target when first needed
// and kept open for the rest of the run.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "scan/TargetFolder.h"

class DateFolders {
public:
  // The day's folder of a FILETIME under parent (the same parent on every
  // call), or null when it could not be made.
  const TargetFolder* ForTime(const TargetFolder& parent, uint64_t fileTime);

private:
  std::map<std::string, TargetFolder> years_;
  std::map<std::string, TargetFolder> days_;
};
