/*
 * Reads a left-symmetric RAID-5 volume by mapping each volume sector to the column and row that
 * hold its data. When that column cannot be read, the unit is rebuilt by XOR from every other
 * column of the row. Each piece stays inside one 128-sector unit.
 */
#include "storage/enum/Raid5VolumeDevice.h"

#include <algorithm>
#include <cstring>
#include <vector>

bool CRaid5VolumeDevice::ReadUnit(size_t column, uint64_t inColumn, uint64_t count, uint8_t* out) {
  const VolumeExtent& e = Extents()[column];
  if (!e.disk) return false;
  // Fails when the requested range falls outside the part of the column this extent covers.
  if (inColumn < e.volumeOffset || inColumn - e.volumeOffset + count > e.length) return false;
  return e.disk->ReadSectors(out, e.diskStart + inColumn - e.volumeOffset, count);
}

bool CRaid5VolumeDevice::RebuildUnit(size_t missing, uint64_t inColumn, uint64_t count, uint8_t* out) {
  const size_t bytes = count * kSectorSize;
  // out starts at zero so XOR-ing every other column, parity included, leaves the missing column's
  // data.
  std::memset(out, 0, bytes);
  std::vector<uint8_t> other(bytes);
  for (size_t column = 0; column < Extents().size(); ++column) {
    if (column == missing) continue;
    // Rebuilding needs every other column; a second unreadable member fails the rebuild.
    if (!ReadUnit(column, inColumn, count, other.data())) return false;
    for (size_t i = 0; i < bytes; ++i) out[i] ^= other[i];
  }
  return true;
}

bool CRaid5VolumeDevice::ReadRun(uint8_t* buffer, uint64_t first, uint64_t count) {
  const uint64_t n = Extents().size();
  // Fewer than three columns cannot form data plus parity.
  if (n < 3) return false;
  uint64_t sector = first;
  uint64_t remaining = count;
  while (remaining > 0) {
    const uint64_t row = sector / ((n - 1) * kStripeUnit);
    // For n = 3 and sector 300: row = 300 / 256 = 1, unit 2 % 2 = 0, dataColumn = (3 - 1 + 0) % 3
    // = 2, within = 44, inColumn = 128 + 44 = 172.
    const uint64_t dataColumn = (n - row % n + (sector / kStripeUnit) % (n - 1)) % n;
    const uint64_t within = sector % kStripeUnit;
    const uint64_t piece = std::min(kStripeUnit - within, remaining);
    const uint64_t inColumn = row * kStripeUnit + within;
    uint8_t* out = buffer + (sector - first) * kSectorSize;
    // A unit that can neither be read nor rebuilt is zeroed and ends the whole read with failure.
    if (!ReadUnit(dataColumn, inColumn, piece, out) && !RebuildUnit(dataColumn, inColumn, piece, out)) {
      std::memset(out, 0, piece * kSectorSize);
      return false;
    }
    sector += piece;
    remaining -= piece;
  }
  return true;
}
