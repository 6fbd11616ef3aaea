// A test device that wraps another (an image, a loop device, a pattern) and
// fails every read touching a chosen sector range, as a card with bad
// sectors does: the whole read fails and delivers nothing. It also records
// the reads it was asked for and can slow each read down. Safe to use from
// several threads.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include "storage/IStorageDev.h"

namespace qmtest {

class CFaultInjectingDev : public IStorageDev {
public:
  struct Read {
    uint64_t first;
    uint64_t count;
    bool ok;
  };

  // inner is not owned and must outlive this device.
  explicit CFaultInjectingDev(IStorageDev* inner) : inner_(inner) {}

  // Reads touching [first, first + count) fail from now on.
  void FailSectors(uint64_t first, uint64_t count);
  void ClearFaults();
  // Every read sleeps this long first.
  void SetReadDelay(std::chrono::milliseconds delay);

  bool ReadSectors(void* buffer, uint64_t firstSector, uint64_t count) override;
  uint64_t GetSectorCount() override { return inner_->GetSectorCount(); }
  int GetDeviceType() override { return inner_->GetDeviceType(); }

  std::vector<Read> Reads() const;
  size_t ReadCount() const;
  // Reads that touched a sector of [first, first + count).
  size_t ReadsTouching(uint64_t first, uint64_t count) const;

private:
  struct Range {
    uint64_t first;
    uint64_t count;
  };
  IStorageDev* inner_;
  mutable std::mutex lock_;
  std::vector<Range> faults_;
  std::vector<Read> reads_;
  std::chrono::milliseconds delay_{0};
};

}  // namespace qmtest
