// Runs engines over a device the way the combined scan does: one sweep
// through the read-ahead ring in blocks of 6,144 sectors, then each
// engine's partitions.
#pragma once

#include <memory>
#include <vector>

#include "fs/ScanStatistics.h"
#include "fs/SearchedPartitionInfo.h"

class IStorageDev;
class IFileSystemSearchController;

struct ScanResult {
  ScanStatistics statistics;
  std::vector<std::unique_ptr<CSearchedPartitionInfo>> partitions;  // in collection order
};

ScanResult ScanDevice(IStorageDev* device, const std::vector<IFileSystemSearchController*>& engines);
