// The sector device every reader of a disk goes through. Sectors are 512
// bytes; sector numbers and counts are unsigned 64-bit.
#pragma once

#include <cstdint>

constexpr uint32_t kSectorSize = 512;

enum DeviceType {
  DEVICE_DISK = 0,
  DEVICE_PARTITION = 1,
  DEVICE_VOLUME = 3,
  DEVICE_CACHE = 4,
  DEVICE_DYNAMIC_VOLUME = 5,
};

class IStorageDev {
public:
  // Reads count sectors from firstSector into buffer (count * 512 bytes).
  // A read starting at or past the end fails; one running past the end
  // succeeds with the sectors up to the end and leaves the rest of the
  // buffer untouched (volumes clear it). Partition windows are stricter: a
  // read that does not lie wholly inside the window fails and reads nothing.
  virtual bool ReadSectors(void* buffer, uint64_t firstSector, uint64_t count) = 0;
  virtual uint64_t GetSectorCount() = 0;
  virtual int GetDeviceType() = 0;
  virtual ~IStorageDev() = default;
};
