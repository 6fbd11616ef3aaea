// Runs engines over a device the way the combined scan does: one sweep
// through the read-ahead ring in blocks of 6,144 sectors, then each
// engine's partitions.
#pragma once

#include <memory>
#include <vector>

#include "fs/FileNode.h"
#include "fs/ScanStatistics.h"
#include "fs/SearchedPartitionInfo.h"

class IStorageDev;
class IFileSystemSearchController;

struct ScanResult {
  ScanStatistics statistics;
  std::vector<std::unique_ptr<CSearchedPartitionInfo>> partitions;  // in collection order
};

ScanResult ScanDevice(IStorageDev* device, const std::vector<IFileSystemSearchController*>& engines);

class IDIRBuildCallback;

// A whole recovery of one device as the application runs it: one sweep
// with the FAT and signature engines, the found partitions ranked, and the
// tree of the best FAT partition.
struct BuiltTree {
  std::unique_ptr<CFileNode> root;  // null when no FAT partition was found or the build gave none
  std::unique_ptr<CFATSearchedPartitionInfo> partition;
  size_t carvedFiles = 0;
};

BuiltTree ScanAndBuildFat(IStorageDev* device, IDIRBuildCallback* callback = nullptr);
