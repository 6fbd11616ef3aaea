/*
 * Supplies the default carvable type codes, a membership test on the selected codes, and the
 * process-wide options built on first use.
 */
#include "fs/ScanOptions.h"

#include <algorithm>

std::vector<int32_t> ScanOptions::AllRawFileTypes() {
  // Multimedia, Graphics, Documents, Archives, Email, Databases and
  // Financials, in the order of the file-type table.
  return {1,  5,  6,  7,  35, 39, 40, 41, 57, 62, 73, 74, 76, 75, 77, 78, 79, 80, 81, 84, 103, 104,
          106, 107, 108,
          34, 4,  8,  10, 13, 21, 22, 23, 24, 26, 27, 31, 32, 46, 49, 15, 69, 71, 72, 70, 59, 83,
          89, 90, 91, 92, 93, 94, 95, 96, 97, 105, 109, 117, 118,
          20, 11, 30, 42, 44, 45, 47, 48, 55, 61, 66, 82, 88, 87, 98, 99, 100,
          115, 114, 116, 113, 124, 119, 120, 121, 122, 123,
          9,  28, 53, 58, 67, 68, 101, 102, 110, 111, 112,
          18, 51,
          2,  36};
}

bool ScanOptions::IsRawTypeSelected(int32_t code) const {
  // A linear search, so an empty selection selects nothing.
  return std::find(rawFileTypes.begin(), rawFileTypes.end(), code) != rawFileTypes.end();
}

ScanOptions& GetScanOptions() {
  // The local static is initialised once, on first call, and C++11 makes that initialisation
  // thread-safe; the lambda starts it with every carvable type rather than an empty list.
  static ScanOptions options = [] {
    ScanOptions o;
    o.ResetRawFileTypes();
    return o;
  }();
  return options;
}
