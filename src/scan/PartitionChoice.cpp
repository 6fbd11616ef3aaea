#include "scan/PartitionChoice.h"

#include "fs/SearchedPartitionInfo.h"
#include "storage/IStorageDev.h"

namespace {

bool SizeMatches(uint64_t a, uint64_t b) { return (a > b ? a - b : b - a) <= kSizeTolerance; }

bool HasTree(int type) {
  return type == FS_FAT12 || type == FS_FAT16 || type == FS_FAT32 || type == FS_NTFS || type == FS_EXFAT;
}

}  // namespace

std::vector<CSearchedPartitionInfo*> ChoosePartitions(const std::vector<CSearchedPartitionInfo*>& ranked,
                                                      IStorageDev* device, const PartitionEntry* chosen,
                                                      const std::vector<PartitionEntry>& diskEntries) {
  std::vector<CSearchedPartitionInfo*> out;
  if (device->GetDeviceType() != DEVICE_DISK) {
    const uint64_t size = device->GetSectorCount();
    for (CSearchedPartitionInfo* p : ranked) {
      const bool typeMatches = chosen ? p->fileSystemType == chosen->fileSystemType : HasTree(p->fileSystemType);
      if (typeMatches && p->bootSector == 0 && SizeMatches(p->sectorCount, size)) {
        out.push_back(p);
        break;
      }
    }
    return out;
  }
  for (const PartitionEntry& entry : diskEntries) {
    for (CSearchedPartitionInfo* p : ranked) {
      if (p->fileSystemType == entry.fileSystemType && p->bootSector == entry.startSector &&
          SizeMatches(p->sectorCount, entry.sectorCount)) {
        out.push_back(p);
      }
    }
  }
  return out;
}
