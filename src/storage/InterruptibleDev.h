// A device whose reads can be given up on: each read runs on a helper
// thread of the device while the caller waits, and a caller that stops
// waiting (Abandon, or its cancel check) gets false at once. A read that
// never returns keeps the helper thread and the buffer it reads into; both
// go when that read ends, long after this object may be gone. Used where a
// stuck medium must not hold up the user: the scan's reads beyond the
// read-ahead ring, thumbnails and previews.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "storage/IStorageDev.h"

class CInterruptibleDev : public IStorageDev {
public:
  // inner is not owned and must outlive every read started on it; lock,
  // when given, is held around each read of inner. The size is taken once
  // here, so that later size queries never touch the medium.
  explicit CInterruptibleDev(IStorageDev* inner, std::shared_ptr<std::mutex> lock = {});
  ~CInterruptibleDev() override;
  CInterruptibleDev(const CInterruptibleDev&) = delete;
  CInterruptibleDev& operator=(const CInterruptibleDev&) = delete;

  // As the inner device's read, cut at the end of the device. False once
  // abandoned.
  bool ReadSectors(void* buffer, uint64_t firstSector, uint64_t count) override;
  uint64_t GetSectorCount() override { return sectors_; }
  int GetDeviceType() override { return type_; }

  // From any thread: the read being waited for and every later one fail at
  // once.
  void Abandon();
  bool IsAbandoned() const;
  // Asked about every 50 ms while a read is waited for (on the waiting
  // thread); true abandons the device.
  void SetCancelCheck(std::function<bool()> check) { cancelCheck_ = std::move(check); }

  struct State;

private:
  std::shared_ptr<State> state_;
  std::mutex callLock_;  // one read at a time
  std::function<bool()> cancelCheck_;
  uint64_t sectors_;
  int type_;
};
