/*
 * Unpacks the DOS fields: years from 1980, month, day, hours, minutes and two-second units.
 */
#include "fs/fat/DosDateTime.h"

#include "fs/FileTime.h"

uint64_t FileTimeFromDosDateTime(uint16_t date, uint16_t time) {
  return FileTimeFromCalendar(1980 + (date >> 9), (date >> 5) & 0x0F, date & 0x1F, time >> 11, (time >> 5) & 0x3F,
                              (time & 0x1F) * 2);
}
