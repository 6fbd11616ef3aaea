// A test disk of any size without storage: every sector holds its own
// sector number, as 64 little-endian 64-bit copies, so a test can tell
// which sector landed where. Reads follow the disk rule: at or past the end
// fail, across the end are cut.
#pragma once

#include <cstdint>

#include "storage/IStorageDev.h"

namespace qmtest {

class CPatternDev : public IStorageDev {
public:
  explicit CPatternDev(uint64_t sectors, int deviceType = DEVICE_DISK) : sectors_(sectors), type_(deviceType) {}

  bool ReadSectors(void* buffer, uint64_t firstSector, uint64_t count) override;
  uint64_t GetSectorCount() override { return sectors_; }
  int GetDeviceType() override { return type_; }

  static void FillSector(uint64_t sector, unsigned char* out);
  // The first sector of [first, first + count) in buffer that does not hold
  // the pattern, or count when all do.
  static uint64_t FirstMismatch(const void* buffer, uint64_t first, uint64_t count);

private:
  uint64_t sectors_;
  int type_;
};

}  // namespace qmtest
