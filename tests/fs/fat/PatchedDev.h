// A sector device for tests that shows another device with some sectors
// replaced.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "storage/IStorageDev.h"

// A read goes to the inner device first, then each patched sector in the range overwrites its
// slice of the buffer; sector count and type pass through unchanged. The inner device is not owned
// and must outlive this one.
class CPatchedDev : public IStorageDev {
public:
  explicit CPatchedDev(IStorageDev* inner) : inner_(inner) {}

  void Patch(uint64_t sector, const std::vector<uint8_t>& bytes) {
    // Input past one sector is dropped and short input zero-filled, so every patch is exactly
    // kSectorSize; patching a sector again replaces the earlier patch.
    std::vector<uint8_t> s(bytes.begin(), bytes.size() < kSectorSize ? bytes.end() : bytes.begin() + kSectorSize);
    s.resize(kSectorSize, 0);
    patches_[sector] = s;
  }
  void Zero(uint64_t first, uint64_t count) {
    // An empty patch is resized to a sector of zeros.
    for (uint64_t s = first; s < first + count; ++s) Patch(s, {});
  }

  bool ReadSectors(void* buffer, uint64_t first, uint64_t count) override {
    // When the inner read fails nothing is patched and the failure is returned.
    if (!inner_->ReadSectors(buffer, first, count)) return false;
    auto* out = static_cast<uint8_t*>(buffer);
    // The map is ordered, so the loop starts at the first patch at or after first and stops at the
    // first one past the range.
    for (auto it = patches_.lower_bound(first); it != patches_.end() && it->first < first + count; ++it)
      std::memcpy(out + (it->first - first) * kSectorSize, it->second.data(), kSectorSize);
    return true;
  }
  uint64_t GetSectorCount() override { return inner_->GetSectorCount(); }
  int GetDeviceType() override { return inner_->GetDeviceType(); }

private:
  IStorageDev* inner_;
  std::map<uint64_t, std::vector<uint8_t>> patches_;
};
