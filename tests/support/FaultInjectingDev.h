// A test device that wraps another (an image, a loop device, a pattern) and
// fails every read touching a chosen sector range, as a card with bad
// sectors does: the whole read fails and delivers nothing. It also records
// the reads it was asked for, can slow each read down, and can make reads
// touching chosen sectors hang, as a stuck card does, until released. Safe
// to use from several threads.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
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
  // Failed reads leave error in errno (ENXIO: a card pulled from its
  // reader); 0 leaves errno as it is.
  void SetFailError(int error) { failError_ = error; }
  // Every read sleeps this long first.
  void SetReadDelay(std::chrono::milliseconds delay);
  // Reads touching [first, first + count) do not return until
  // ReleaseHangs; they then fail.
  void HangSectors(uint64_t first, uint64_t count);
  void ReleaseHangs();
  // Reads inside ReadSectors right now (a hung one counts). Wait for 0
  // before destroying a device a reader was left behind on.
  size_t ActiveReads() const;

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
  std::vector<Range> hangs_;
  std::condition_variable released_;
  size_t active_ = 0;
  std::vector<Read> reads_;
  std::chrono::milliseconds delay_{0};
  std::atomic<int> failError_{0};
};

}  // namespace qmtest
