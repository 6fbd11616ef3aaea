/*
 * Progress-bar scaling and the time-left arithmetic.
 */
#include "ui/scanning/ScanEstimate.h"

uint64_t ProgressScale(uint64_t low, uint64_t high) {
  if (high <= low) return 1;
  const uint64_t span = high - low;
  // For a span of 123456, the spans 123456, 12345 and 1234 all exceed 1000, so the scale ends at
  // 1000 and the bar gets 123 steps.
  uint64_t scale = 1;
  while (span / scale > 1000) scale *= 10;
  return scale;
}

int64_t RemainingMs(uint64_t scaledRange, uint64_t done, int64_t usedMs) {
  if (done == 0 || done >= scaledRange || usedMs < 0) return 0;
  const int64_t left = static_cast<int64_t>(scaledRange - done);
  return left * (usedMs / 100) / static_cast<int64_t>(done) * 100;
}
