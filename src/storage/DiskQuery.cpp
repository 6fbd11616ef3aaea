#include "storage/DiskQuery.h"

#include "storage/IStorageDev.h"

namespace {

uint64_t SaturatingMul(uint64_t a, uint64_t b) {
  uint64_t r;
  return __builtin_mul_overflow(a, b, &r) ? UINT64_MAX : r;
}

uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
  uint64_t r;
  return __builtin_add_overflow(a, b, &r) ? UINT64_MAX : r;
}

}  // namespace

uint64_t ChooseDiskSectorCount(IDiskQuery& query) {
  DiskGeometry g;
  if (!query.QueryGeometry(&g)) return 0;
  const uint64_t cylinder = static_cast<uint64_t>(g.tracksPerCylinder) * g.sectorsPerTrack;
  const uint64_t geometrySectors = SaturatingMul(g.cylinders, cylinder);

  uint64_t bytes = 0;
  if (query.QueryLength(&bytes) && bytes / kSectorSize >= geometrySectors) return bytes / kSectorSize;

  // The length is missing or short of the geometry: believe the device only
  // when it claims less than one cylinder more than the geometry.
  const uint64_t answer0 = query.ReadCapacity(0);
  const uint64_t answer1 = query.ReadCapacity(1);
  const uint64_t limit = SaturatingAdd(geometrySectors, cylinder);
  auto plausible = [&](uint64_t answer) { return answer > geometrySectors && answer < limit; };
  if (answer0 == answer1 && answer0 != 0) return plausible(answer0) ? answer0 : geometrySectors;
  if (plausible(answer0)) return answer0;
  if (plausible(answer1)) return answer1;
  return geometrySectors;
}
