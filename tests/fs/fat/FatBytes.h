// Hand-made FAT structures for tests of malformed and edge-case input.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fs/FileSystemTypes.h"

// Parameters of one built boot sector; the defaults describe a FAT32 layout, and MakeBootSector
// writes every field exactly as given with no checks, so any field can be set to a malformed
// value.
struct BootParams {
  int type = FS_FAT32;
  uint8_t sectorsPerCluster = 8;
  uint16_t reserved = 32;
  uint8_t fats = 2;
  uint16_t rootEntries = 0;
  uint16_t totSec16 = 0;
  uint32_t totSec32 = 0;
  uint16_t fatSz16 = 0;
  uint32_t fatSz32 = 0;
  uint32_t rootCluster = 2;
  bool signature = true;
  const char* typeLabel = nullptr;  // 8 bytes; the type's own label when null
};

// Writes v little-endian into p[0] and p[1]; p must have room for both bytes, and Put32 below does
// the same for four.
inline void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Builds one zero-filled 512-byte sector with fixed leading bytes and the BootParams fields at
// their offsets, and the bytes-per-sector field always 512. Only FAT32 gets fatSz32, rootCluster
// and the label at 82, so those fields are ignored for other types.
inline std::vector<uint8_t> MakeBootSector(const BootParams& b) {
  std::vector<uint8_t> s(512, 0);
  s[0] = 0xEB;
  s[1] = 0x58;
  s[2] = 0x90;
  std::memcpy(&s[3], "mkfs.fat", 8);
  Put16(&s[11], 512);
  s[13] = b.sectorsPerCluster;
  Put16(&s[14], b.reserved);
  s[16] = b.fats;
  Put16(&s[17], b.rootEntries);
  Put16(&s[19], b.totSec16);
  s[21] = 0xF8;
  Put16(&s[22], b.fatSz16);
  Put32(&s[32], b.totSec32);
  if (b.type == FS_FAT32) {
    Put32(&s[36], b.fatSz32);
    Put32(&s[44], b.rootCluster);
    // typeLabel must point to at least 8 readable bytes, since exactly 8 are copied.
    std::memcpy(&s[82], b.typeLabel ? b.typeLabel : "FAT32   ", 8);
  } else {
    // Any type other than FS_FAT32 and FS_FAT12 falls back to the FAT16 label here.
    std::memcpy(&s[54], b.typeLabel ? b.typeLabel : b.type == FS_FAT12 ? "FAT12   " : "FAT16   ", 8);
  }
  // With signature false the last two bytes stay zero, giving a sector without the boot signature.
  if (b.signature) {
    s[510] = 0x55;
    s[511] = 0xAA;
  }
  return s;
}

// Fields of a 32-byte short entry; by default a file at cluster 3 of 100 bytes.
struct EntryParams {
  std::string name11 = "FILE    TXT";
  uint8_t attr = 0x20;
  uint32_t cluster = 3;
  uint32_t size = 100;
  uint16_t crtTime = 0x5000, crtDate = 0x56CF, accDate = 0x56CF, wrtTime = 0x5000, wrtDate = 0x56CF;
};

// A short directory entry; name11 holds the 11 name bytes as they lie on disk.
inline std::vector<uint8_t> MakeEntry(const EntryParams& e) {
  std::vector<uint8_t> d(32, 0);
  // Names longer than 11 bytes are cut to 11; shorter ones leave the remaining bytes zero, not
  // space-padded.
  std::memcpy(d.data(), e.name11.data(), e.name11.size() < 11 ? e.name11.size() : 11);
  d[11] = e.attr;
  Put16(&d[14], e.crtTime);
  Put16(&d[16], e.crtDate);
  Put16(&d[18], e.accDate);
  // The cluster is split across two fields: cluster 0x00012345 writes 0x0001 here at offset 20 and
  // 0x2345 at offset 26.
  Put16(&d[20], static_cast<uint16_t>(e.cluster >> 16));
  Put16(&d[22], e.wrtTime);
  Put16(&d[24], e.wrtDate);
  Put16(&d[26], static_cast<uint16_t>(e.cluster));
  Put32(&d[28], e.size);
  return d;
}

// A long-name entry holding up to 13 UTF-16 units of text (terminated and
// padded with 0xFFFF when shorter).
inline std::vector<uint8_t> MakeLongNameEntry(uint8_t ordinal, const std::u16string& part) {
  // Byte offsets of the 13 units; bytes 12, 13, 26 and 27 are never written and stay zero.
  static constexpr size_t kOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
  std::vector<uint8_t> d(32, 0);
  d[0] = ordinal;
  d[11] = 0x0F;
  for (size_t i = 0; i < 13; ++i) {
    // For part "ab": 'a', 'b', a 0 at unit 2, then 0xFFFF for units 3 to 12; a part of exactly 13
    // units gets no terminator, and units past 13 are dropped.
    uint16_t unit = i < part.size() ? part[i] : (i == part.size() ? 0 : 0xFFFF);
    Put16(&d[kOffsets[i]], unit);
  }
  return d;
}

// Appends the parts in argument order; an empty list gives an empty vector.
inline std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
