/*
 * Wraps another device so its reads can fail, stall or hang. Every public member works under
 * lock_. A read records itself as active, may wait on released_ until ReleaseHangs, and then
 * checks the fault ranges. It drops the lock before sleeping and calling the inner device, then
 * records the outcome in reads_.
 */
#include "FaultInjectingDev.h"

#include <cerrno>
#include <thread>

namespace qmtest {

namespace {

// The ranges are half-open, and an empty range never overlaps. For example, [8, 10) and [10, 12)
// do not overlap.
bool Overlaps(uint64_t aFirst, uint64_t aCount, uint64_t bFirst, uint64_t bCount) {
  return aCount > 0 && bCount > 0 && aFirst < bFirst + bCount && bFirst < aFirst + aCount;
}

}  // namespace

void CFaultInjectingDev::FailSectors(uint64_t first, uint64_t count) {
  std::lock_guard<std::mutex> lock(lock_);
  faults_.push_back({first, count});
}

void CFaultInjectingDev::ClearFaults() {
  std::lock_guard<std::mutex> lock(lock_);
  faults_.clear();
}

void CFaultInjectingDev::SetReadDelay(std::chrono::milliseconds delay) {
  std::lock_guard<std::mutex> lock(lock_);
  delay_ = delay;
}

void CFaultInjectingDev::HangSectors(uint64_t first, uint64_t count) {
  std::lock_guard<std::mutex> lock(lock_);
  hangs_.push_back({first, count});
}

void CFaultInjectingDev::ReleaseHangs() {
  {
    std::lock_guard<std::mutex> lock(lock_);
    hangs_.clear();
  }
  released_.notify_all();
}

size_t CFaultInjectingDev::ActiveReads() const {
  std::lock_guard<std::mutex> lock(lock_);
  return active_;
}

bool CFaultInjectingDev::ReadSectors(void* buffer, uint64_t firstSector, uint64_t count) {
  bool faulty = false;
  std::chrono::milliseconds delay;
  {
    std::unique_lock<std::mutex> lock(lock_);
    ++active_;
    bool hung = false;
    for (const Range& r : hangs_) hung = hung || Overlaps(firstSector, count, r.first, r.count);
    if (hung) {
      // The wait ends only once every hang range has been cleared. A read released this way is
      // then reported as failed.
      released_.wait(lock, [&] { return hangs_.empty(); });
      faulty = true;
    }
    for (const Range& r : faults_) faulty = faulty || Overlaps(firstSector, count, r.first, r.count);
    delay = delay_;
  }
  // The sleep and the inner read run without the lock, so other readers and ReleaseHangs are not
  // blocked.
  if (delay.count() > 0) std::this_thread::sleep_for(delay);
  // A faulty read never reaches the inner device and leaves the buffer untouched.
  bool ok = !faulty && inner_->ReadSectors(buffer, firstSector, count);
  {
    std::lock_guard<std::mutex> lock(lock_);
    reads_.push_back({firstSector, count, ok});
    --active_;
  }
  // errno is set last, right before returning, so it holds failError_ when the caller sees false.
  if (!ok && failError_ != 0) errno = failError_;
  return ok;
}

std::vector<CFaultInjectingDev::Read> CFaultInjectingDev::Reads() const {
  std::lock_guard<std::mutex> lock(lock_);
  return reads_;
}

size_t CFaultInjectingDev::ReadCount() const {
  std::lock_guard<std::mutex> lock(lock_);
  return reads_.size();
}

size_t CFaultInjectingDev::ReadsTouching(uint64_t first, uint64_t count) const {
  std::lock_guard<std::mutex> lock(lock_);
  size_t n = 0;
  for (const Read& r : reads_) n += Overlaps(r.first, r.count, first, count) ? 1 : 0;
  return n;
}

}  // namespace qmtest
