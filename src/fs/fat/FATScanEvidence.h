// What the FAT engine remembers of the sectors it saw during a scan.
#pragma once

#include <cstdint>
#include <string>

#include "fs/fat/FATFileProperties.h"

// A directory cluster: a folder head (it begins with "." and "..") keeps
// the clusters those two entries name; a folder part keeps kNoCluster twice.
struct FolderEvidence {
  uint64_t sector = 0;
  uint32_t selfCluster = kNoCluster;
  uint32_t parentCluster = kNoCluster;

  bool IsHead() const { return selfCluster != kNoCluster; }
};

namespace qm::fat {

// A file entry whose extension names a carvable file type.
struct FileEntryEvidence {
  uint16_t fileType = 0;
  uint64_t firstClusterIndex = 0;  // first cluster - 2
  uint64_t sector = 0;             // sector of the directory entry
};

}  // namespace qm::fat

// A volume-label entry seen in a directory sector.
struct LabelEvidence {
  uint64_t sector = 0;
  std::wstring text;
};
