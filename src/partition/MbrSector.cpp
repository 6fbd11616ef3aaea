/*
 * Decodes the four 16-byte partition entries of an MBR or EBR sector, and checks the sector's
 * signature and boot indicators.
 */
#include "partition/MbrSector.h"

namespace {
constexpr size_t kEntriesOffset = 446;
constexpr size_t kEntrySize = 16;
}  // namespace

MbrEntry ReadMbrEntry(ByteSpan sector, int index) {
  MbrEntry e;
  if (index < 0 || index > 3) return e;
  ByteSpan raw = sector.Slice(kEntriesOffset + kEntrySize * static_cast<size_t>(index), kEntrySize);
  if (raw.empty()) return e;
  for (size_t i = 0; i < kEntrySize; ++i) {
    // Any non-zero byte, not only the type, marks the entry as used.
    if (raw.U8At(i) != 0) e.empty = false;
  }
  e.bootIndicator = raw.U8At(0);
  e.type = raw.U8At(4);
  e.startSector = raw.Le32At(8);
  e.sectorCount = raw.Le32At(12);
  return e;
}

bool IsValidMbrSector(ByteSpan sector) {
  if (sector.U8At(510) != 0x55 || sector.U8At(511) != 0xAA) return false;
  for (int i = 0; i < 4; ++i) {
    uint8_t boot = 0;
    // A sector too short to hold the entry fails the check.
    if (!sector.U8(kEntriesOffset + kEntrySize * static_cast<size_t>(i), &boot)) return false;
    if (boot != 0x00 && boot != 0x80) return false;
  }
  return true;
}
