// Decoding of the 8.3 names FAT stores in an OEM (DOS) code page. Cameras
// and Windows write code page 437 on western systems; another single-byte
// DOS code page can be named process-wide.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Sets the code page short names are decoded with; false (and no change)
// for a code page this build does not know. Known: 437, 737, 775, 850, 852,
// 855, 857, 860, 861, 862, 863, 865, 866, 869.
bool SetShortNameCodePage(int codePage);
int GetShortNameCodePage();

// The bytes decoded with the current short-name code page; bytes below 0x80
// are ASCII.
std::wstring DecodeShortNameBytes(const uint8_t* bytes, size_t count);
