// A disk held in memory, for fuzz inputs: the bytes padded to whole
// sectors. Reads follow the disk rule (at or past the end fail, across the
// end are cut).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "storage/IStorageDev.h"

class MemoryDisk : public IStorageDev {
public:
  MemoryDisk(const uint8_t* data, size_t size) : bytes_((size + kSectorSize - 1) / kSectorSize * kSectorSize, 0) {
    if (size) std::memcpy(bytes_.data(), data, size);
  }
  bool ReadSectors(void* buffer, uint64_t first, uint64_t count) override {
    const uint64_t sectors = GetSectorCount();
    if (first >= sectors) return false;
    count = std::min(count, sectors - first);
    std::memcpy(buffer, bytes_.data() + first * kSectorSize, count * kSectorSize);
    return true;
  }
  uint64_t GetSectorCount() override { return bytes_.size() / kSectorSize; }
  int GetDeviceType() override { return DEVICE_DISK; }

private:
  std::vector<uint8_t> bytes_;
};
