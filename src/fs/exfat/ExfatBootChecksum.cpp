/*
 * Computes the exFAT boot-region checksum, rotating the 32-bit sum right one bit before adding
 * each byte.
 */
#include "fs/exfat/ExfatBootChecksum.h"

uint32_t ExfatBootChecksum(ByteSpan region, uint32_t sectorSize) {
  const uint64_t length = uint64_t{sectorSize} * 11;
  if (!region.Has(0, length)) return 0;
  uint32_t sum = 0;
  for (uint64_t i = 0; i < length; ++i) {
    if (i == 106 || i == 107 || i == 112) continue;
    sum = ((sum & 1) ? 0x80000000u : 0u) + (sum >> 1) + region.data()[i];
  }
  return sum;
}
