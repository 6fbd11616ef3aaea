/*
 * Builds the upper-case table once, on the first call: every unit maps to itself, stored low byte
 * first at offset 2c, and then each exception overwrites its own entry.
 */
#include "fs/ntfs/NtfsReferenceTables.h"

#include <array>

const uint8_t* UpCaseTableBytes() {
  static const std::array<uint8_t, kUpCaseTableSize> table = [] {
    std::array<uint8_t, kUpCaseTableSize> t{};
    for (uint32_t c = 0; c < 65536; ++c) {
      t[2 * c] = static_cast<uint8_t>(c);
      t[2 * c + 1] = static_cast<uint8_t>(c >> 8);
    }
    for (size_t i = 0; i < kUpCaseExceptionCount; ++i) {
      const UpCaseException& e = kUpCaseExceptions[i];
      t[2 * e.ch] = static_cast<uint8_t>(e.upper);
      t[2 * e.ch + 1] = static_cast<uint8_t>(e.upper >> 8);
    }
    return t;
  }();
  return table.data();
}
