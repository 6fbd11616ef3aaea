// One file's run of root-directory entries (file, stream extension, names),
// in use or deleted, as found while an exFAT volume is opened.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct ExfatEntrySet {
  bool deleted = false;
  std::vector<std::array<uint8_t, 32>> entries;
};
