// The scan the rest of the system calls: one sweep over the device with the
// given engines, then their found partitions, ranked.
#pragma once

#include <cstdint>
#include <vector>

#include "storage/SectorRanges.h"

class IStorageDev;
class IFileSystemSearchController;
class IIntelligentSearchCallback;
class CSearchedPartitionInfo;

// What the sweep met on the medium besides evidence.
struct SweepDamage {
  SectorRanges unreadable;   // sectors no engine could read (they saw zeros)
  bool outOfMemory = false;  // the sweep ended early for want of memory
  uint64_t stoppedAt = UINT64_MAX;  // where the device stopped answering (the sweep ended)
};

// Appends the found partitions to out (the caller owns them), best first.
// damage, when given, receives what the sweep met.
void RunCombinedScan(IStorageDev* device, const std::vector<IFileSystemSearchController*>& engines,
                     std::vector<CSearchedPartitionInfo*>& out, IIntelligentSearchCallback* callback,
                     SweepDamage* damage = nullptr);
