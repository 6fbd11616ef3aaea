// What a saved scan holds besides its tree of found files: the source it was
// made from, the partitions the scan found with their scores, and the
// sectors it could not read.
#pragma once

#include <cstdint>
#include <vector>

#include "scan/BuildRootFileNode.h"
#include "scan/ScanEvidence.h"
#include "scan/SourceIdentity.h"
#include "storage/SectorRanges.h"

namespace qm {

struct ScanFacts {
  SourceIdentity source;
  std::vector<FoundPartition> partitions;  // best first
  SectorRanges unreadable;
  uint64_t savedAt = 0;  // FILETIME of the save
  ScanEvidence evidence;
};

}  // namespace qm
