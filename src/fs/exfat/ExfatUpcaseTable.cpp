/*
 * Builds a 65536-entry up-case map that starts as the identity and can be overwritten from a
 * volume's compressed table, and hashes names through that map.
 */
#include "fs/exfat/ExfatUpcaseTable.h"

namespace qm::exfat {

namespace {

constexpr uint16_t kIdentityRun = 0xFFFF;

uint16_t RotateAdd(uint16_t hash, uint8_t byte) {
  return static_cast<uint16_t>(((hash & 1) ? 0x8000u : 0u) + (hash >> 1) + byte);
}

}  // namespace

ExfatUpcaseTable::ExfatUpcaseTable() : map_(65536) {
  for (uint32_t c = 0; c < 65536; ++c) map_[c] = static_cast<char16_t>(c);
}

ExfatUpcaseTable ExfatUpcaseTable::FromVolume(ByteSpan bytes) {
  ExfatUpcaseTable table;
  uint32_t next = 0;
  for (size_t at = 0; bytes.Has(at, 2) && next < 65536; at += 2) {
    const uint16_t value = bytes.Le16At(at);
    // A trailing 0xFFFF with no count after it is stored as an ordinary mapping. For example,
    // entries 0000 FFFF 0005 0041 map 0 to 0, leave 1-5 as they are, and map 6 to 0x41.
    if (value == kIdentityRun && bytes.Has(at + 2, 2)) {
      next += bytes.Le16At(at + 2);
      at += 2;
      continue;
    }
    table.map_[next++] = static_cast<char16_t>(value);
  }
  return table;
}

uint16_t ExfatUpcaseTable::NameHash(const std::u16string& name) const {
  uint16_t hash = 0;
  for (char16_t c : name) {
    const char16_t up = Upcase(c);
    // The low byte goes in first, then the high byte: 'A' (0x0041) from hash 0 gives 0x41, then
    // 0x8020.
    hash = RotateAdd(hash, static_cast<uint8_t>(up & 0xFF));
    hash = RotateAdd(hash, static_cast<uint8_t>(up >> 8));
  }
  return hash;
}

}  // namespace qm::exfat
