// Decides whether a sector looks like part of a FAT directory: a folder head
// (its first two entries are "." and ".."), a folder part (at least two
// plausible entries, nothing contradictory) or neither.
#pragma once

#include <cstdint>

#include "fs/fat/FATFileProperties.h"
#include "storage/ByteSpan.h"

struct DirectorySectorClass {
  enum Kind { kNotDirectory, kFolderHead, kFolderPart };
  Kind kind = kNotDirectory;
  uint32_t selfCluster = kNoCluster;    // cluster named by "." (heads)
  uint32_t parentCluster = kNoCluster;  // cluster named by ".." (heads)
  uint32_t entryCount = 0;              // short entries counted, dots excluded
};

DirectorySectorClass ClassifyDirectorySector(ByteSpan sector);

// False when the 32 bytes at entry cannot start a directory sector: a test
// of a few loads that ClassifyDirectorySector makes first and most sectors
// of file data fail.
bool MayStartDirectorySector(const uint8_t* entry);
