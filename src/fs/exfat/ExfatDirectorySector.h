// What one sector of the sweep holds as exFAT directory content: the entry
// sets that start in it, the root directory's allocation-bitmap and
// up-case entries, a volume label, and the first clusters of the folders
// and of the carvable files its entries name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/ByteSpan.h"

namespace qm::exfat {

struct ExfatCarvableEntry {
  int32_t fileType = 0;
  uint32_t firstCluster = 0;
};

struct ExfatDirectorySector {
  uint32_t sets = 0;  // valid entry sets that start in the sector, in use or deleted
  uint32_t deletedSets = 0;
  bool bitmapEntry = false;
  bool upcaseEntry = false;
  bool hasLabel = false;
  std::wstring label;
  std::vector<uint32_t> folderClusters;
  std::vector<ExfatCarvableEntry> files;

  // A root directory's first sector holds the bitmap and up-case entries,
  // maybe before any file.
  bool IsRootStart() const { return bitmapEntry && upcaseEntry; }
  bool IsDirectory() const { return sets > 0 || IsRootStart(); }
};

// Looks at the sixteen entries of the sector at the start of bytes; bytes
// may go on past the sector, so that a set that begins in it and ends in
// the next sector reads whole.
ExfatDirectorySector ClassifyExfatDirectorySector(ByteSpan bytes);

// False when the sector at data (512 bytes) cannot be a directory sector,
// from its first two entries; the test ClassifyExfatDirectorySector makes
// before it looks at the sixteen.
bool MayBeExfatDirectorySector(const uint8_t* data);

// The label of a volume-label entry (0x83): up to 15 UTF-16 units, cut at
// the first NUL. False when its count says more than 15.
bool ReadExfatLabel(ByteSpan entry, std::wstring* out);

}  // namespace qm::exfat
