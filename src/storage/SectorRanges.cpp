/*
 * Holds the set as a sorted vector of disjoint, non-adjacent ranges. Add binary-searches for the
 * first range that can touch the new one and swallows the following ones. CountIn sums overlaps
 * from the first range that ends after first.
 */
#include "storage/SectorRanges.h"

#include <algorithm>
#include <limits>

void SectorRanges::Add(uint64_t first, uint64_t count) {
  if (count == 0) return;
  const uint64_t maxEnd = std::numeric_limits<uint64_t>::max();
  uint64_t end = count > maxEnd - first ? maxEnd : first + count;
  // A range starting at 2^64 - 1 is cut to nothing.
  if (end == first) return;
  // The first range that ends at or after `first` can touch the new one.
  auto it = std::lower_bound(ranges_.begin(), ranges_.end(), first,
                             [](const Range& r, uint64_t s) { return r.first + r.count < s; });
  auto last = it;
  // Ranges [10,15) and [20,25) plus Add(15, 5), end 20: both start at or before 20, so they fold
  // into one range from 10 of count 15, leaving no adjacent pair.
  while (last != ranges_.end() && last->first <= end) {
    first = std::min(first, last->first);
    end = std::max(end, last->first + last->count);
    ++last;
  }
  it = ranges_.erase(it, last);
  ranges_.insert(it, Range{first, end - first});
}

uint64_t SectorRanges::CountIn(uint64_t first, uint64_t count) const {
  if (count == 0) return 0;
  const uint64_t maxEnd = std::numeric_limits<uint64_t>::max();
  const uint64_t end = count > maxEnd - first ? maxEnd : first + count;
  auto it = std::upper_bound(ranges_.begin(), ranges_.end(), first,
                             [](uint64_t s, const Range& r) { return s < r.first + r.count; });
  uint64_t inside = 0;
  for (; it != ranges_.end() && it->first < end; ++it) {
    inside += std::min(end, it->first + it->count) - std::max(first, it->first);
  }
  return inside;
}

uint64_t SectorRanges::SectorCount() const {
  uint64_t total = 0;
  for (const Range& r : ranges_) total += r.count;
  return total;
}
