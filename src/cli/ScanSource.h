// Opening what the user named and scanning it into a tree.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/DeviceCatalog.h"
#include "fs/FileNode.h"
#include "fs/ScanStatistics.h"
#include "scan/BuildRootFileNode.h"
#include "storage/DiskDev.h"

class ProgressLine;

struct ScannedSource {
  std::string path;  // the device node or image, for messages and target checks
  std::string name;  // what is shown: the path, or "2 (FAT32 on /dev/sdb)"
  DeviceCatalog catalog;  // holds the device when the source was a number
  std::unique_ptr<CDiskDev> disk;
  IStorageDev* device = nullptr;
  std::unique_ptr<CFileSystemNode> root;
  ScanReport report;
  ScanStatistics statistics;
  double seconds = 0;
};

// Opens source (a number from the device list, a device node or an image
// file; read-only) into out's device, path and name, with the partitions
// the device list or the disk's own table gives (*chosen when a numbered
// device was one of them). Returns an exit code; on EXIT_DEVICE_OR_TARGET
// *error says why.
int OpenSource(const std::string& source, ScannedSource* out, std::vector<PartitionEntry>* entries,
               PartitionEntry* chosen, bool* hasChosen, std::string* error);

// Opens source (a number from the device list, a device node or an image
// file; read-only), takes the partitions from the device list or from its
// own table, and scans it with progress on line.
// Returns an exit code; on EXIT_DEVICE_OR_TARGET *error says why.
int ScanSource(const std::string& source, ProgressLine& line, ScannedSource* out, std::string* error);

// The partitions of a whole disk as its table gives them.
std::vector<PartitionEntry> PartitionEntriesOf(IStorageDev* disk);
