/*
 * Derives a FAT volume's layout from its boot sector and rejects layouts that cannot exist. The
 * cluster count must fit the type, the FAT must be large enough to map those clusters, and a FAT32
 * root cluster must lie within them. These checks use the declared size, while the stored cluster
 * count uses the size cut to the device.
 */
#include "fs/fat/FATGeometry.h"

#include <algorithm>

#include "fs/FileSystemTypes.h"
#include "fs/fat/FATBootSector.h"

bool ClusterCountFitsType(int type, uint64_t clusters) {
  switch (type) {
    case FS_FAT12:
      return clusters >= 1 && clusters <= kFat12MaxClusters;
    case FS_FAT16:
      return clusters >= kFat16MinClusters && clusters <= kFat16MaxClusters;
    case FS_FAT32:
      return clusters >= kFat32MinClusters && clusters <= kFat32MaxClusters;
    default:
      return false;
  }
}

uint64_t MinimumFatSectors(int type, uint64_t clusters) {
  // Half-bytes per entry, so that 1024 of them make one sector.
  const uint64_t w = type == FS_FAT12 ? 3 : type == FS_FAT16 ? 4 : 8;
  // Example: FAT16 with 65,000 clusters gives (4 * 65000 + 1023) / 1024 = 254 sectors, rounded up.
  return (w * clusters + 1023) / 1024;
}

bool ComputeFATGeometry(const CFATBootSector& boot, uint64_t bootSector, uint64_t deviceSectors, FATGeometry* out) {
  if (!boot.IsFat() || bootSector >= deviceSectors) return false;
  FATGeometry g;
  g.type = boot.GetType();
  g.bootSector = bootSector;
  g.declaredSectors = boot.GetTotalSectors();
  // The earlier test that bootSector is below deviceSectors keeps this subtraction from wrapping.
  g.totalSectors = std::min<uint64_t>(g.declaredSectors, deviceSectors - bootSector);
  g.reservedSectors = boot.GetReservedSectors();
  g.fatCount = boot.GetFatCount();
  g.sectorsPerFat = boot.GetSectorsPerFat();
  g.sectorsPerCluster = boot.GetSectorsPerCluster();
  g.rootEntries = boot.GetRootEntries();
  g.firstFatSector = bootSector + g.reservedSectors;
  g.secondFatSector = g.firstFatSector + g.sectorsPerFat;
  const uint64_t fatsEnd = g.firstFatSector + uint64_t{g.fatCount} * g.sectorsPerFat;
  if (g.type == FS_FAT32) {
    g.rootCluster = boot.GetRootCluster();
    g.firstDataSector = fatsEnd;
  } else {
    // Example: 512 root entries of 32 bytes fill 32 sectors of 512 bytes; a partial sector is
    // dropped by the division.
    g.rootSectors = g.rootEntries * 32 / 512;
    g.rootSector = fatsEnd;
    g.firstDataSector = fatsEnd + g.rootSectors;
  }
  const uint64_t declaredEnd = bootSector + g.declaredSectors;
  const uint64_t end = bootSector + g.totalSectors;
  // Rejects a volume with no data sector on the device, and keeps the divisions below from
  // dividing by zero.
  if (end <= g.firstDataSector || g.sectorsPerCluster == 0) return false;
  const uint64_t declaredClusters = (declaredEnd - g.firstDataSector) / g.sectorsPerCluster;
  if (!ClusterCountFitsType(g.type, declaredClusters)) return false;
  if (g.sectorsPerFat < MinimumFatSectors(g.type, declaredClusters)) return false;
  if (g.type == FS_FAT32 && g.rootCluster > declaredClusters) return false;
  g.clusterCount = (end - g.firstDataSector) / g.sectorsPerCluster;
  *out = g;
  return true;
}
