// The up-case table of an exFAT volume, which the NameHash of every file
// is computed over.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/ByteSpan.h"

namespace qm::exfat {

class ExfatUpcaseTable {
public:
  // Maps every character to itself.
  ExfatUpcaseTable();
  // The table stored on a volume: 16-bit entries in code-point order,
  // where 0xFFFF followed by a count leaves that many characters as they
  // are. Characters beyond the table map to themselves.
  static ExfatUpcaseTable FromVolume(ByteSpan bytes);

  char16_t Upcase(char16_t c) const { return map_[c]; }
  // The NameHash a stream extension entry holds for name.
  uint16_t NameHash(const std::u16string& name) const;

private:
  std::vector<char16_t> map_;
};

}  // namespace qm::exfat
