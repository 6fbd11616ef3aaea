// What the exFAT engine keeps of the sectors it saw during a scan.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fs/exfat/ExfatBootRegion.h"

namespace qm::exfat {

// A sector holding directory content: how many entry sets start in it,
// whether it begins a root directory, and the folders its entries name.
struct ExfatDirectoryEvidence {
  uint32_t sets = 0;
  bool rootStart = false;
  std::vector<uint32_t> folderClusters;
};

// A file entry whose extension names a carvable file type.
struct ExfatFileEvidence {
  int32_t fileType = 0;
  uint32_t firstCluster = 0;
  uint64_t sector = 0;  // of the directory entry
};

// A boot region whose checksum held.
struct ExfatBootEvidence {
  uint64_t sector = 0;
  ExfatBootRegion boot;
};

}  // namespace qm::exfat
