/*
 * Builds one FAT table object for a type and keeps the first sound copy of a volume's two FATs,
 * which CTwoFATTable then answers from.
 */
#include "fs/fat/TwoFATTable.h"

#include "fs/FileSystemTypes.h"

uint32_t CTwoFATTable::GetNextCluster(uint32_t cluster) const {
  // The first copy wins when both are present; with neither, every cluster reads as 0.
  if (first_) return first_->GetNextCluster(cluster);
  if (second_) return second_->GetNextCluster(cluster);
  return 0;
}

std::unique_ptr<CFATTable> CreateFatTable(IStorageDev* device, int fatType, uint64_t startSector,
                                          uint32_t lengthSectors) {
  switch (fatType) {
    case FS_FAT12:
      return std::make_unique<CFAT12Table>(device, startSector, lengthSectors);
    case FS_FAT16:
      return std::make_unique<CFAT16Table>(device, startSector, lengthSectors);
    case FS_FAT32:
      return std::make_unique<CFAT32Table>(device, startSector, lengthSectors);
    default:
      return nullptr;
  }
}

namespace {

// Returns a copy only when it both loaded and passed its type's IsValid.
std::unique_ptr<CFATTable> LoadSoundCopy(IStorageDev* device, int fatType, uint64_t start, uint32_t length) {
  std::unique_ptr<CFATTable> table = CreateFatTable(device, fatType, start, length);
  if (table && table->Load() && table->IsValid()) return table;
  return nullptr;
}

}  // namespace

std::unique_ptr<CTwoFATTable> CreateFatTables(IStorageDev* device, uint64_t firstFatSector, int fatType,
                                              uint32_t sectorsPerFat, bool useFirstCopy, bool useSecondCopy) {
  std::unique_ptr<CFATTable> first;
  std::unique_ptr<CFATTable> second;
  if (useFirstCopy) first = LoadSoundCopy(device, fatType, firstFatSector, sectorsPerFat);
  // The second copy is tried only when the first is not wanted or not sound. An object is returned
  // even when both are empty.
  if (!first && useSecondCopy) second = LoadSoundCopy(device, fatType, firstFatSector + sectorsPerFat, sectorsPerFat);
  return std::make_unique<CTwoFATTable>(std::move(first), std::move(second));
}
