// A sector device over bytes in memory, for tests and the fuzz target.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "storage/IStorageDev.h"

class MemoryDevice : public IStorageDev {
public:
  // The bytes are padded with zeros to whole sectors. With strictEnd, a read
  // running past the end fails instead of coming back shortened.
  explicit MemoryDevice(std::vector<uint8_t> bytes, bool strictEnd = false)
      : bytes_(std::move(bytes)), strictEnd_(strictEnd) {
    bytes_.resize((bytes_.size() + kSectorSize - 1) / kSectorSize * kSectorSize);
    sectors_ = bytes_.size() / kSectorSize;
  }
  // The bytes, then fill bytes up to a device of the given sectors (a large
  // device without the memory).
  MemoryDevice(std::vector<uint8_t> bytes, uint64_t sectors, uint8_t fill)
      : bytes_(std::move(bytes)), strictEnd_(false), fill_(fill) {
    bytes_.resize((bytes_.size() + kSectorSize - 1) / kSectorSize * kSectorSize, fill);
    sectors_ = std::max<uint64_t>(sectors, bytes_.size() / kSectorSize);
  }

  bool ReadSectors(void* buffer, uint64_t first, uint64_t count) override {
    ++reads_;
    uint64_t sectors = GetSectorCount();
    if (first >= sectors) return false;
    if (count > sectors - first) {
      if (strictEnd_) return false;
      count = sectors - first;
    }
    if (bad_ >= first && bad_ - first < count) return false;
    auto* out = static_cast<uint8_t*>(buffer);
    const uint64_t stored = bytes_.size() / kSectorSize;
    const uint64_t copied = first < stored ? std::min(count, stored - first) : 0;
    if (copied) std::memcpy(out, bytes_.data() + first * kSectorSize, copied * kSectorSize);
    std::memset(out + copied * kSectorSize, fill_, (count - copied) * kSectorSize);
    return true;
  }
  uint64_t GetSectorCount() override { return sectors_; }
  int GetDeviceType() override { return DEVICE_DISK; }

  // Every read that covers this sector fails.
  void SetBadSector(uint64_t sector) { bad_ = sector; }
  std::vector<uint8_t>& Bytes() { return bytes_; }
  int Reads() const { return reads_; }

private:
  std::vector<uint8_t> bytes_;
  bool strictEnd_;
  uint64_t sectors_ = 0;
  uint8_t fill_ = 0;
  uint64_t bad_ = ~0ull;
  int reads_ = 0;
};
