// A test disk held in memory: its bytes padded to whole sectors, and
// optionally claimed larger than held (the rest reads as fill bytes, without
// the memory), so that volumes bigger than a fuzz input can be proposed.
// Reads follow the disk rule: at or past the end fail, across the end are
// cut (with strictEnd they fail). It records every read and can fail reads
// touching one chosen sector. Header only, so fuzz targets can use it too.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "storage/IStorageDev.h"

namespace qmtest {

class CMemoryDev : public IStorageDev {
public:
  // sectors of zeros.
  explicit CMemoryDev(uint64_t sectors) : bytes_(sectors * kSectorSize, 0), sectors_(sectors) {}
  explicit CMemoryDev(std::vector<uint8_t> bytes, bool strictEnd = false)
      : bytes_(std::move(bytes)), strictEnd_(strictEnd) {
    Pad(0);
  }
  // The bytes, then fill bytes up to a device of the given sectors.
  CMemoryDev(std::vector<uint8_t> bytes, uint64_t sectors, uint8_t fill) : bytes_(std::move(bytes)), fill_(fill) {
    Pad(sectors);
  }
  // size bytes from data, then zeros up to claimedSectors.
  CMemoryDev(const uint8_t* data, size_t size, uint64_t claimedSectors = 0) : bytes_(size, 0) {
    if (size) std::memcpy(bytes_.data(), data, size);
    Pad(claimedSectors);
  }

  bool ReadSectors(void* buffer, uint64_t first, uint64_t count) override {
    reads.emplace_back(first, count);
    if (first >= sectors_) return false;
    if (count > sectors_ - first) {
      if (strictEnd_) return false;
      count = sectors_ - first;
    }
    if (bad_ >= first && bad_ - first < count) return false;
    auto* out = static_cast<uint8_t*>(buffer);
    const uint64_t held = HeldSectors();
    const uint64_t copied = first < held ? std::min(count, held - first) : 0;
    if (copied) std::memcpy(out, bytes_.data() + first * kSectorSize, copied * kSectorSize);
    std::memset(out + copied * kSectorSize, fill_, (count - copied) * kSectorSize);
    return true;
  }
  uint64_t GetSectorCount() override { return sectors_; }
  int GetDeviceType() override { return DEVICE_DISK; }

  // Every read that covers this sector fails.
  void SetBadSector(uint64_t sector) { bad_ = sector; }
  // Writes data from the start of sector on (held sectors only).
  void Write(uint64_t sector, const std::vector<uint8_t>& data) {
    // An empty write may come with a null data pointer.
    if (!data.empty()) std::memcpy(bytes_.data() + sector * kSectorSize, data.data(), data.size());
  }
  uint8_t* Sector(uint64_t sector) { return bytes_.data() + sector * kSectorSize; }
  std::vector<uint8_t>& Bytes() { return bytes_; }
  uint64_t HeldSectors() const { return bytes_.size() / kSectorSize; }
  int Reads() const { return static_cast<int>(reads.size()); }

  // Every read asked for, as (first sector, count).
  std::vector<std::pair<uint64_t, uint64_t>> reads;

private:
  void Pad(uint64_t sectors) {
    bytes_.resize((bytes_.size() + kSectorSize - 1) / kSectorSize * kSectorSize, fill_);
    sectors_ = std::max<uint64_t>(sectors, HeldSectors());
  }

  std::vector<uint8_t> bytes_;
  bool strictEnd_ = false;
  uint64_t sectors_ = 0;
  uint8_t fill_ = 0;
  uint64_t bad_ = ~0ull;
};

}  // namespace qmtest
