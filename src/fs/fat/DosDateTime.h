// DOS dates and times of directory entries as FILETIME values. They are
// local times of the camera or PC that wrote them and are kept as they are,
// without any time-zone change.
#pragma once

#include <cstdint>

// 0 when the pair does not make a valid calendar time.
uint64_t FileTimeFromDosDateTime(uint16_t date, uint16_t time);
