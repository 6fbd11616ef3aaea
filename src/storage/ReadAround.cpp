#include "storage/ReadAround.h"

#include <cstring>
#include <vector>

#include "storage/IStorageDev.h"
#include "storage/SectorRanges.h"

namespace {

struct Piece {
  uint64_t first;
  uint64_t count;
  bool failed;  // already tried as a whole
};

}  // namespace

uint64_t ReadAroundBadSectors(const SectorReadFunction& read, uint8_t* out, uint64_t first, uint64_t count,
                              SectorRanges* unreadable, const std::function<bool()>& stop) {
  uint64_t lost = 0;
  auto give_up = [&](const Piece& p) {
    std::memset(out + (p.first - first) * kSectorSize, 0, p.count * kSectorSize);
    if (unreadable) unreadable->Add(p.first, p.count);
    lost += p.count;
  };
  // Depth first, lowest sectors first, so the reads stay in ascending order.
  std::vector<Piece> pending{{first, count, true}};
  while (!pending.empty()) {
    const Piece p = pending.back();
    pending.pop_back();
    if (p.count == 0) continue;
    if (stop && stop()) {
      give_up(p);
      continue;
    }
    uint8_t* at = out + (p.first - first) * kSectorSize;
    if (!p.failed && read(at, p.first, p.count)) continue;
    if (p.count == 1) {
      // One retry: a sector that fails twice is taken as unreadable.
      if (!read(at, p.first, 1)) give_up(p);
      continue;
    }
    const uint64_t half = p.count / 2;
    pending.push_back({p.first + half, p.count - half, false});
    pending.push_back({p.first, half, false});
  }
  return lost;
}
