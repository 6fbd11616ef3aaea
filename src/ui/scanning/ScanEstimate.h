// The arithmetic of the scan panel: the scale that keeps the progress bar
// within 1000 steps, and the time-left estimate.
#pragma once

#include <cstdint>

// 1 when high - low <= 1000 (or high < low), else the smallest power of ten
// for which (high - low) / scale <= 1000.
uint64_t ProgressScale(uint64_t low, uint64_t high);

// Milliseconds left when done of scaledRange steps took usedMs, rounded
// the way the panel always has: ((range - done) * (used / 100) / done) * 100.
// 0 when done is 0 or past the range.
int64_t RemainingMs(uint64_t scaledRange, uint64_t done, int64_t usedMs);
