// The layout of a FAT volume derived from its boot sector, and the tests
// that decide whether such a volume can exist on the device.
#pragma once

#include <cstdint>

#include "fs/FileSystemTypes.h"

class CFATBootSector;

// Cluster-count ranges of each type (the last value included).
constexpr uint64_t kFat12MaxClusters = 4084;
constexpr uint64_t kFat16MinClusters = 4085;
constexpr uint64_t kFat16MaxClusters = 65523;
constexpr uint64_t kFat32MinClusters = 65524;
constexpr uint64_t kFat32MaxClusters = 0x0FFFFFF3;

struct FATGeometry {
  int type = FS_UNKNOWN;
  uint64_t bootSector = 0;
  uint64_t totalSectors = 0;     // cut to the device
  uint64_t declaredSectors = 0;  // as the boot sector gives it
  uint32_t reservedSectors = 0;
  uint32_t fatCount = 0;
  uint32_t sectorsPerFat = 0;
  uint32_t sectorsPerCluster = 0;
  uint32_t rootEntries = 0;
  uint32_t rootSectors = 0;  // FAT12/16
  uint32_t rootCluster = 0;  // FAT32
  uint64_t firstFatSector = 0;
  uint64_t secondFatSector = 0;
  uint64_t rootSector = 0;      // FAT12/16: first root-directory sector
  uint64_t firstDataSector = 0;  // cluster 2
  uint64_t clusterCount = 0;     // on the device
};

// True when the cluster count lies in the range of the type.
bool ClusterCountFitsType(int type, uint64_t clusters);

// Sectors a FAT of the type needs for the given number of clusters.
uint64_t MinimumFatSectors(int type, uint64_t clusters);

// The geometry of the volume whose boot sector (already recognised as FAT)
// lies at absolute sector bootSector of a device of deviceSectors sectors;
// false when the volume is rejected. A volume that runs past the end of the
// device (a cut image, a card that reports less) is judged by the size its
// boot sector declares and kept, cut at the end, as long as some of its data
// area is on the device.
bool ComputeFATGeometry(const CFATBootSector& boot, uint64_t bootSector, uint64_t deviceSectors, FATGeometry* out);
