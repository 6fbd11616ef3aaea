// exFAT timestamps as FILETIME values.
#pragma once

#include <cstdint>

#include "fs/exfat/ExfatFileEntry.h"

namespace qm::exfat {

// The DOS-style date and time, plus its 10 ms part (up to 1.99 s), as UTC
// when the timestamp carries a valid UTC offset, else as the local time it
// is (as FAT times are kept). 0 when the date or time is not valid.
uint64_t FileTimeFromExfat(const ExfatTimestamp& t);

}  // namespace qm::exfat
