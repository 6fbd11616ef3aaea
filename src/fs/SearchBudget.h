// What the searches of one scan may spend. The loops that try candidates
// to put files together (two-piece pictures, replayed allocation, files
// planned through free clusters) draw on one allowance of work, counted in
// bytes examined and set from the card's size when the scan starts, so that
// no card takes much longer than reading it; the stop a cancel sets is
// heard by every such loop.
#pragma once

#include <atomic>
#include <cstdint>

namespace qm {

class SearchBudget {
public:
  // Decoding one candidate file goes no further than this.
  static constexpr uint64_t kFileBytes = uint64_t{32} << 20;

  // The allowance of a scan of a device this large: half its size, and no
  // less than 64 MiB.
  static uint64_t AllowanceFor(uint64_t deviceBytes);

  // A new allowance, and the stop cleared.
  void Reset(uint64_t allowance);
  // Takes the bytes from the allowance; false once it is spent.
  bool Spend(uint64_t bytes);
  bool Exhausted() const { return spent_.load(std::memory_order_relaxed) >= allowance_.load(std::memory_order_relaxed); }
  uint64_t Left() const;

  // Safe in a signal handler.
  void RequestStop() { stop_.store(true, std::memory_order_relaxed); }
  bool Stopped() const { return stop_.load(std::memory_order_relaxed); }

private:
  std::atomic<uint64_t> allowance_{uint64_t{1} << 30};
  std::atomic<uint64_t> spent_{0};
  std::atomic<bool> stop_{false};
};

// The budget of the scan under way (one per process: one scan at a time).
SearchBudget& GetSearchBudget();

}  // namespace qm
