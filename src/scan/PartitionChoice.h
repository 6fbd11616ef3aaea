// Which found partitions a scan rebuilds: those that match what was
// scanned, by file system, start and size.
#pragma once

#include <cstdint>
#include <vector>

#include "fs/FileSystemTypes.h"

class CSearchedPartitionInfo;
class IStorageDev;

// One partition of the scanned device as its table (or its enumeration
// record) gives it.
struct PartitionEntry {
  int32_t fileSystemType = FS_UNKNOWN;
  uint64_t startSector = 0;
  uint64_t sectorCount = 0;
};

// Found partitions may differ in size from what they match by this many
// sectors.
constexpr uint64_t kSizeTolerance = 128;

// For a device that is not a whole disk: the best-ranked found partition
// of the chosen entry's file system (any file system when there is no
// chosen entry) that starts at sector 0 and has the device's size. For a
// whole disk: for each entry in order, every found partition of its file
// system that starts at its start and has its size. ranked is best first.
std::vector<CSearchedPartitionInfo*> ChoosePartitions(const std::vector<CSearchedPartitionInfo*>& ranked,
                                                      IStorageDev* device, const PartitionEntry* chosen,
                                                      const std::vector<PartitionEntry>& diskEntries);

namespace qm {

// FAT volumes no partition entry accounts for: those found from their
// folders or a backup boot sector, and those whose boot sector lies where no
// entry starts (a wiped table). Each kept by its engine, in ranked order,
// that overlaps neither a partition already chosen (rebuilt), nor another
// lost volume taken before it, nor an entry whose file system was
// recognised. chosen is what ChoosePartitions gave; for a device that is
// not a whole disk the entry is chosenEntry (null: none).
std::vector<CSearchedPartitionInfo*> ChooseLostVolumes(const std::vector<CSearchedPartitionInfo*>& ranked,
                                                       IStorageDev* device, const PartitionEntry* chosenEntry,
                                                       const std::vector<PartitionEntry>& diskEntries,
                                                       const std::vector<CSearchedPartitionInfo*>& chosen);

}  // namespace qm
