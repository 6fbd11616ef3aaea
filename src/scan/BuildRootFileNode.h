// One scan, start to end: the sweep with every engine, the choice of the
// partitions to rebuild, their trees, and the "Raw Files" folder, all under
// one "Root".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fs/FileSystemTypes.h"
#include "scan/PartitionChoice.h"
#include "storage/SectorRanges.h"

class CFileSystemNode;
class IStorageDev;
class IIntelligentSearchCallback;
class IDIRBuildCallback;

// The front end's progress: the scan's, and every tree build's (both may
// be null). Long steps run on workers while the process's pump function
// runs on the calling thread.
struct ScanProgress {
  IIntelligentSearchCallback* scan = nullptr;
  IDIRBuildCallback* build = nullptr;
  // The desktop application goes on from a cancelled scan with what it
  // found so far; otherwise a cancelled scan returns nothing.
  bool buildAfterCancelledScan = false;
};

// A found partition as the scan ranked it.
struct FoundPartition {
  int32_t fileSystemType = FS_UNKNOWN;
  uint64_t bootSector = 0;
  uint64_t sectorCount = 0;
  uint64_t unitBaseSector = 0;
  uint32_t sectorsPerCluster = 0;
  double score = 0.0;
  bool rebuilt = false;
  bool lost = false;  // rebuilt as a volume no partition entry accounts for
  // An NTFS volume known only from its surviving master file table: its
  // "$MFT" record was found, no boot sector.
  bool mftOnly = false;
};

// What a list of found partitions shows after one: "\t$MFT Only" for a
// volume known only from its master file table, else nothing.
std::wstring PartitionListSuffix(const FoundPartition& partition);

struct ScanReport {
  std::vector<FoundPartition> partitions;  // best first
  bool cancelled = false;
  // The sectors of the device the scan could not read; every engine saw
  // zeros there. Kept for whatever reads the device again.
  SectorRanges unreadable;
  // The scan ended for want of memory (no tree is returned then).
  bool outOfMemory = false;
  // Where the device stopped answering (a card pulled mid-scan): the sweep
  // ended there and the trees hold what was read before. UINT64_MAX when
  // it answered to the end.
  uint64_t stoppedAt = UINT64_MAX;
  // Carved files left out because a deleted file of the tree is the same
  // bytes (listed under its name instead).
  uint64_t carvedCopies = 0;
};

// Scans device and returns the tree (the caller owns it), or null when
// the user cancelled (the scan, unless progress says to build after it, or
// a build), memory ran out, or the root could not be made. chosen is the entry the
// user picked for a partition or volume (null for a whole device);
// diskEntries are the partitions of a whole disk. report may be null.
CFileSystemNode* BuildRootFileNode(IStorageDev* device, const PartitionEntry* chosen,
                                   const std::vector<PartitionEntry>& diskEntries, const ScanProgress& progress,
                                   ScanReport* report);
