// The scan the rest of the system calls: one sweep over the device with the
// given engines, then their found partitions, ranked.
#pragma once

#include <vector>

class IStorageDev;
class IFileSystemSearchController;
class IIntelligentSearchCallback;
class CSearchedPartitionInfo;

// Appends the found partitions to out (the caller owns them), best first.
void RunCombinedScan(IStorageDev* device, const std::vector<IFileSystemSearchController*>& engines,
                     std::vector<CSearchedPartitionInfo*>& out, IIntelligentSearchCallback* callback);
