/*
 * Implements the scan-wide allowance with relaxed atomics, so spending and stopping need no lock.
 */
#include "fs/SearchBudget.h"

#include <algorithm>

namespace qm {

// A 32 GiB card gets 16 GiB, and a 100 MiB card gets the 64 MiB floor.
uint64_t SearchBudget::AllowanceFor(uint64_t deviceBytes) { return std::max(deviceBytes / 2, uint64_t{64} << 20); }

void SearchBudget::Reset(uint64_t allowance) {
  allowance_.store(allowance, std::memory_order_relaxed);
  spent_.store(0, std::memory_order_relaxed);
  stop_.store(false, std::memory_order_relaxed);
}

// The bytes are added even when they pass the allowance, so the caller learns only afterwards that
// it is spent.
bool SearchBudget::Spend(uint64_t bytes) {
  spent_.fetch_add(bytes, std::memory_order_relaxed);
  return !Exhausted();
}

uint64_t SearchBudget::Left() const {
  const uint64_t allowance = allowance_.load(std::memory_order_relaxed);
  const uint64_t spent = spent_.load(std::memory_order_relaxed);
  // Clamped at 0, because spent can exceed the allowance.
  return spent >= allowance ? 0 : allowance - spent;
}

SearchBudget& GetSearchBudget() {
  static SearchBudget budget;
  return budget;
}

}  // namespace qm
