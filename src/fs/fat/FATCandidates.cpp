#include "fs/fat/FATCandidates.h"

#include <algorithm>

#include "fs/fat/FATBootSector.h"
#include "fs/fat/FATGeometry.h"

std::unique_ptr<CFATSearchedPartitionInfo> MakeCandidateFromBootSector(uint64_t bootSector, const CFATBootSector& boot,
                                                                       bool backup, uint64_t deviceSectors) {
  FATGeometry g;
  if (!ComputeFATGeometry(boot, bootSector, deviceSectors, &g)) return nullptr;
  auto c = std::make_unique<CFATSearchedPartitionInfo>();
  c->fileSystemType = g.type;
  c->sectorsPerCluster = static_cast<uint8_t>(g.sectorsPerCluster);
  c->unitBaseSector = g.firstDataSector;
  c->bootSector = bootSector;
  c->sectorCount = g.totalSectors;
  c->declaredSectors = g.declaredSectors;
  c->sectorsPerFat = g.sectorsPerFat;
  c->clusterCount = static_cast<uint32_t>(g.clusterCount);
  c->reservedSectors = static_cast<uint16_t>(g.reservedSectors);
  c->rootDirectory = g.type == FS_FAT32 ? g.rootCluster : g.rootSectors;
  switch (g.type) {
    case FS_FAT12:
      c->evidenceFlags = backup ? 0 : FAT_EVIDENCE_FAT12_BOOT;
      break;
    case FS_FAT16:
      c->evidenceFlags = backup ? 0 : FAT_EVIDENCE_FAT16_BOOT;
      break;
    default:
      c->evidenceFlags = backup ? FAT_EVIDENCE_FAT32_BACKUP_BOOT : FAT_EVIDENCE_FAT32_BOOT;
      break;
  }
  return c;
}

std::unique_ptr<CFATSearchedPartitionInfo> MakeCandidateFromFolder(uint64_t dataStart, uint32_t clusterSectors,
                                                                   uint64_t deviceSectors) {
  if (clusterSectors == 0 || dataStart >= deviceSectors) return nullptr;
  const uint64_t available = (deviceSectors - dataStart) / clusterSectors;
  // The first type whose cluster range holds the clusters wins. When its two
  // FATs do not fit before the data area, the cluster count shrinks to what
  // a FAT of half that space addresses (never above what the device holds);
  // the FAT size stays that of the unshrunk count, so such a guess finds no
  // room for its FATs below and gives no candidate.
  int type = FS_UNKNOWN;
  uint64_t clusters = 0;
  uint64_t fatSectors = 0;
  for (int t : {FS_FAT32, FS_FAT16, FS_FAT12}) {
    const uint64_t f = MinimumFatSectors(t, available);
    uint64_t k = available;
    if (!ClusterCountFitsType(t, available) || dataStart / 2 < f) {
      const uint64_t w = t == FS_FAT12 ? 3 : t == FS_FAT16 ? 4 : 8;
      k = std::min(available, dataStart / 2 * 1024 / w);
    }
    if (ClusterCountFitsType(t, k)) {
      type = t;
      clusters = k;
      fatSectors = f;
      break;
    }
  }
  if (type == FS_UNKNOWN) return nullptr;
  if (dataStart < 2 * fatSectors + 1) return nullptr;
  const uint64_t left = dataStart - 2 * fatSectors - 1;
  const uint64_t rootSectors = type == FS_FAT32 ? 0 : std::min<uint64_t>(32, left);

  auto c = std::make_unique<CFATSearchedPartitionInfo>();
  c->fileSystemType = type;
  c->sectorsPerCluster = static_cast<uint8_t>(clusterSectors);
  c->unitBaseSector = dataStart;
  c->bootSector = left - rootSectors;
  c->reservedSectors = 1;
  c->sectorsPerFat = static_cast<uint32_t>(fatSectors);
  c->clusterCount = static_cast<uint32_t>(clusters);
  c->rootDirectory = type == FS_FAT32 ? 2 : static_cast<uint32_t>(rootSectors);
  c->sectorCount = clusterSectors * clusters + rootSectors + 1 + 2 * fatSectors;
  c->evidenceFlags = FAT_EVIDENCE_FOLDER;
  return c;
}
