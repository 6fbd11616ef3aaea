// The sectors of the last file an analyser sized. Containers whose inner
// headers look like file starts (tar member headers, transport-stream
// packets, ZIP local headers, media boxes) use it so that such a header
// inside a file found just before is not carved as a new file. Only what
// the walk saw of the structure is covered: a size that a damaged length
// stretched to the limit must not hide the files after it. The engine
// offers sectors in ascending order and sizes each hit before the next
// sector.
#pragma once

#include <cstdint>

class CoveredSectors {
public:
  void Cover(uint64_t startSector, uint64_t sizeBytes) {
    start_ = startSector;
    end_ = startSector + (sizeBytes + 511) / 512;
    if (end_ < start_) end_ = ~0ull;
  }
  // A sector after the start of the covered file and before its end.
  bool Inside(uint64_t sector) const { return sector > start_ && sector < end_; }

private:
  uint64_t start_ = 0;
  uint64_t end_ = 0;
};
