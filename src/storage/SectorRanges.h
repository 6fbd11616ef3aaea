// A set of sectors kept as sorted, merged ranges: the sectors a scan could
// not read, the bad areas of an image's map. Small next to the device: one
// entry per unreadable area, not per sector.
#pragma once

#include <cstdint>
#include <vector>

class SectorRanges {
public:
  struct Range {
    uint64_t first = 0;
    uint64_t count = 0;
    bool operator==(const Range&) const = default;
  };

  // Adds [first, first + count), merging with ranges it touches or overlaps;
  // a count that would run past 2^64 is cut there.
  void Add(uint64_t first, uint64_t count);
  // How many of the sectors [first, first + count) are in the set.
  uint64_t CountIn(uint64_t first, uint64_t count) const;
  bool Contains(uint64_t sector) const { return CountIn(sector, 1) != 0; }

  bool Empty() const { return ranges_.empty(); }
  uint64_t SectorCount() const;
  const std::vector<Range>& Ranges() const { return ranges_; }
  void Clear() { ranges_.clear(); }

private:
  std::vector<Range> ranges_;  // sorted by first, disjoint, never adjacent
};
