/*
 * Backs a pattern disk that needs no storage. FillSector writes each sector's number into its
 * bytes, ReadSectors builds reads from it, and FirstMismatch checks a buffer against it.
 */
#include "PatternDev.h"

#include <cstring>

namespace qmtest {

// Each 8-byte group holds the sector number in little-endian order. For example, sector 0x0102
// fills the sector with the bytes 02 01 00 00 00 00 00 00, repeated.
void CPatternDev::FillSector(uint64_t sector, unsigned char* out) {
  for (unsigned i = 0; i < kSectorSize; i += 8) {
    for (unsigned b = 0; b < 8; ++b) out[i + b] = static_cast<unsigned char>(sector >> (8 * b));
  }
}

// The result is relative to first, not an absolute sector number.
uint64_t CPatternDev::FirstMismatch(const void* buffer, uint64_t first, uint64_t count) {
  const auto* in = static_cast<const unsigned char*>(buffer);
  unsigned char expected[kSectorSize];
  for (uint64_t k = 0; k < count; ++k) {
    FillSector(first + k, expected);
    if (std::memcmp(in + k * kSectorSize, expected, kSectorSize) != 0) return k;
  }
  return count;
}

bool CPatternDev::ReadSectors(void* buffer, uint64_t firstSector, uint64_t count) {
  if (firstSector >= sectors_) return false;
  // A read that crosses the end is cut. On a 10-sector device, a read of 4 sectors starting at
  // sector 8 fills 2, and the rest of the buffer is left as it was.
  if (count > sectors_ - firstSector) count = sectors_ - firstSector;
  auto* out = static_cast<unsigned char*>(buffer);
  for (uint64_t k = 0; k < count; ++k) FillSector(firstSector + k, out + k * kSectorSize);
  return true;
}

}  // namespace qmtest
