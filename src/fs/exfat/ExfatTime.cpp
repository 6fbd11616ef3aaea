/*
 * Converts an exFAT timestamp to FILETIME: the DOS date and time give the base, the 10 ms count
 * adds up to 1.99 s, and a valid UTC offset shifts the result to UTC.
 */
#include "fs/exfat/ExfatTime.h"

#include "fs/FileTime.h"
#include "fs/fat/DosDateTime.h"

namespace qm::exfat {

namespace {

constexpr uint8_t kOffsetValid = 0x80;
constexpr uint64_t kTicksPerTenMs = 100000;
constexpr int64_t kTicksPerQuarterHour = 15 * 60 * int64_t{kFileTimeTicksPerSecond};

}  // namespace

uint64_t FileTimeFromExfat(const ExfatTimestamp& t) {
  if (t.tenMs > 199) return 0;
  const uint64_t local =
      FileTimeFromDosDateTime(static_cast<uint16_t>(t.packed >> 16), static_cast<uint16_t>(t.packed));
  if (local == 0) return 0;
  const uint64_t time = local + t.tenMs * kTicksPerTenMs;
  if (!(t.utcOffset & kOffsetValid)) return time;
  // A 7-bit signed count of quarter hours east of UTC.
  const int quarters = (t.utcOffset & 0x40) ? static_cast<int>(t.utcOffset & 0x7F) - 128 : t.utcOffset & 0x7F;
  // Offset 0x88 is +8 quarters, so two hours are taken off; 0xFC gives 124 - 128 = -4, so an hour
  // is added.
  return static_cast<uint64_t>(static_cast<int64_t>(time) - quarters * kTicksPerQuarterHour);
}

}  // namespace qm::exfat
