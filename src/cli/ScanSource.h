// Opening what the user named and scanning it into a tree.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/DeviceCatalog.h"
#include "fs/FileNode.h"
#include "fs/ScanStatistics.h"
#include "scan/BuildRootFileNode.h"
#include "scan/SourceIdentity.h"
#include "storage/DiskDev.h"

class ProgressLine;

struct ScannedSource {
  std::string path;  // the device node or image, for messages and target checks
  std::string name;  // what is shown: the path, or "2 (FAT32 on /dev/sdb)"
  DeviceCatalog catalog;  // holds the device when the source was a number
  std::unique_ptr<CDiskDev> disk;
  std::unique_ptr<IStorageDev> window;  // a partition of disk, for a saved scan's source
  CDiskDev* hardware = nullptr;         // the disk below device, for its model and serial
  uint64_t startSector = 0;             // where device begins on the disk at path
  IStorageDev* device = nullptr;
  std::unique_ptr<CFileSystemNode> root;
  ScanReport report;
  ScanStatistics statistics;
  double seconds = 0;
  // "the device stopped answering at ..." when it went away mid-scan: the
  // tree holds what was read before; empty when it answered to the end.
  std::string stoppedError;
};

// What a scan of an opened source needs besides the device.
struct ScanInputs {
  std::vector<PartitionEntry> entries;  // a whole disk's partitions
  PartitionEntry chosen;
  bool hasChosen = false;
};

// Opens source (a number from the device list, a device node or an image
// file; read-only) and takes its partitions from the device list or from
// its own table. Returns an exit code; on EXIT_DEVICE_OR_TARGET *error
// says why.
int OpenSource(const std::string& source, ScannedSource* out, ScanInputs* inputs, std::string* error);

// Scans a source OpenSource opened, with progress on line.
int ScanOpened(const ScanInputs& inputs, ProgressLine& line, ScannedSource* out, std::string* error);

// The partitions of a whole disk as its table gives them.
std::vector<PartitionEntry> PartitionEntriesOf(IStorageDev* disk);

// The model and serial of the disk below an opened source ("" for images).
void DiskHardware(const ScannedSource& source, std::string* model, std::string* serial);
// The identity of an opened source, fingerprint included.
qm::SourceIdentity IdentityOf(const ScannedSource& source);
