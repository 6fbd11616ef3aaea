// The FAT a tree build reads: the first copy when it is wanted and sound,
// else the second when that is wanted and sound, else none (every entry 0).
#pragma once

#include <cstdint>
#include <memory>

#include "fs/fat/FATTable.h"

class IStorageDev;

class CTwoFATTable : public IFATTable {
public:
  CTwoFATTable(std::unique_ptr<CFATTable> first, std::unique_ptr<CFATTable> second)
      : first_(std::move(first)), second_(std::move(second)) {}

  uint32_t GetNextCluster(uint32_t cluster) const override;

  // False when neither copy could be kept: every entry then reads as 0.
  bool HasTable() const { return first_ || second_; }
  const CFATTable* GetFirst() const { return first_.get(); }
  const CFATTable* GetSecond() const { return second_.get(); }

private:
  std::unique_ptr<CFATTable> first_;
  std::unique_ptr<CFATTable> second_;
};

// A table of the FAT type (FS_FAT12, FS_FAT16 or FS_FAT32) over the copy of
// lengthSectors sectors at startSector, not yet loaded; null for other types.
std::unique_ptr<CFATTable> CreateFatTable(IStorageDev* device, int fatType, uint64_t startSector,
                                          uint32_t lengthSectors);

// The second copy is read only when no sound first copy was kept; the two
// are never compared.
std::unique_ptr<CTwoFATTable> CreateFatTables(IStorageDev* device, uint64_t firstFatSector, int fatType,
                                              uint32_t sectorsPerFat, bool useFirstCopy, bool useSecondCopy);
