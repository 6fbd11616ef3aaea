// A sector device over bytes in memory that remembers the reads made.
#pragma once

#include <cstring>
#include <utility>
#include <vector>

#include "storage/IStorageDev.h"

namespace ntfstest {

class MemoryDevice : public IStorageDev {
public:
  explicit MemoryDevice(uint64_t sectors) : bytes_(sectors * kSectorSize, 0) {}

  bool ReadSectors(void* buffer, uint64_t first, uint64_t count) override {
    reads.emplace_back(first, count);
    uint64_t total = bytes_.size() / kSectorSize;
    if (first >= total) return false;
    uint64_t n = std::min(count, total - first);
    std::memcpy(buffer, bytes_.data() + first * kSectorSize, n * kSectorSize);
    return true;
  }
  uint64_t GetSectorCount() override { return bytes_.size() / kSectorSize; }
  int GetDeviceType() override { return DEVICE_DISK; }

  void Write(uint64_t sector, const std::vector<uint8_t>& data) {
    // An empty write may come with a null data pointer.
    if (!data.empty()) std::memcpy(bytes_.data() + sector * kSectorSize, data.data(), data.size());
  }
  uint8_t* At(uint64_t sector) { return bytes_.data() + sector * kSectorSize; }

  std::vector<std::pair<uint64_t, uint64_t>> reads;

private:
  std::vector<uint8_t> bytes_;
};

}  // namespace ntfstest
