// Index (INDX) blocks of folder indexes: recognition and the folder they
// belong to.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kIndexBlockBytes = 4096;
constexpr size_t kIndexBlockSectors = 8;

struct IndexBlockInfo {
  uint64_t owner = 0;  // 48-bit record number of the folder its entries name
  uint64_t vcn = 0;
};

// True when bytes begin a sound INDX block (update sequence matching,
// every entry naming the same parent); info gets its owner and VCN. The
// bytes are not changed.
bool ReadIndexBlock(const uint8_t* bytes, size_t length, IndexBlockInfo* info);
bool IsIndexBlock(const uint8_t* bytes, size_t length);
// The owner of a block that passed IsIndexBlock, else all ones.
uint64_t GetIndexOwner(const uint8_t* bytes, size_t length);
