// Case-insensitive comparison of on-disk bytes with ASCII text; only the
// letters A-Z fold, every other byte must match exactly.
#pragma once

#include <cstddef>
#include <cstdint>

inline uint8_t FoldAscii(uint8_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c + 32) : c; }

inline bool MatchesIgnoreCase(const uint8_t* bytes, const void* text, size_t length) {
  const auto* t = static_cast<const uint8_t*>(text);
  for (size_t i = 0; i < length; ++i) {
    if (FoldAscii(bytes[i]) != FoldAscii(t[i])) return false;
  }
  return true;
}
