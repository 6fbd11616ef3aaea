// The fields of an exFAT boot sector that recovery reads, and the test of
// a whole boot region (twelve sectors: boot sector, extended boot sectors,
// parameters and the checksum sector).
#pragma once

#include <cstdint>

#include "storage/ByteSpan.h"

class IStorageDev;

namespace qm::exfat {

struct ExfatBootRegion {
  uint32_t bytesPerSector = 0;
  uint64_t clusterBytes = 0;
  uint64_t volumeLength = 0;  // in the volume's own sectors
  uint32_t fatOffset = 0;     // in the volume's own sectors
  uint32_t fatLength = 0;     // in the volume's own sectors
  uint32_t heapOffset = 0;    // in the volume's own sectors: where cluster 2 begins
  uint32_t clusterCount = 0;
  uint32_t rootCluster = 0;

  // 512-byte sectors per volume sector and per cluster.
  uint32_t SectorScale() const { return bytesPerSector / 512; }
  uint64_t ClusterSectors() const { return clusterBytes / 512; }
};

// Reads a boot sector: "EXFAT   ", revision 1.0, one FAT, sectors of 512
// to 4,096 bytes and clusters below 32 MiB. False for anything else.
bool ParseExfatBootSector(ByteSpan sector, ExfatBootRegion* out);

// True when the boot region whose first sector is `sector` (512-byte units)
// of device repeats its checksum in every word of its twelfth sector.
bool CheckExfatBootRegion(IStorageDev* device, uint64_t sector, const ExfatBootRegion& boot);

}  // namespace qm::exfat
