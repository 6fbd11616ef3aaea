/*
 * Parses an exFAT boot sector into its geometry, and confirms a whole boot region by reading its
 * twelve sectors from the device and matching them against the checksum sector.
 */
#include "fs/exfat/ExfatBootRegion.h"

#include <vector>

#include "fs/exfat/ExfatBootChecksum.h"
#include "storage/IStorageDev.h"

namespace qm::exfat {

bool ParseExfatBootSector(ByteSpan boot, ExfatBootRegion* out) {
  if (!boot.Has(0, 512) || !boot.Equals(3, "EXFAT   ", 8)) return false;
  if (boot.U8At(105) != 1 || boot.U8At(104) != 0) return false;
  if (boot.U8At(110) != 1) return false;
  const uint8_t sectorShift = boot.U8At(108);
  const uint8_t clusterShift = boot.U8At(109);
  // Keeps clusters below 32 MiB (2^25 bytes), so the shift also fits clusterBytes without
  // overflow.
  if (sectorShift + clusterShift >= 26) return false;
  // Sectors of 512 to 4,096 bytes are all the format allows; anything else
  // would make the checksum run over a handful of bytes.
  if (sectorShift < 9 || sectorShift > 12) return false;
  ExfatBootRegion r;
  r.bytesPerSector = 1u << sectorShift;
  r.clusterBytes = uint64_t{1} << (sectorShift + clusterShift);
  r.volumeLength = boot.Le64At(72);
  r.fatOffset = boot.Le32At(80);
  r.fatLength = boot.Le32At(84);
  r.heapOffset = boot.Le32At(88);
  r.clusterCount = boot.Le32At(92);
  r.rootCluster = boot.Le32At(96);
  *out = r;
  return true;
}

bool CheckExfatBootRegion(IStorageDev* device, uint64_t sector, const ExfatBootRegion& boot) {
  const uint64_t scale = boot.SectorScale();
  if (!device || scale == 0) return false;
  // The region is twelve volume sectors: with 4,096-byte sectors the scale is 8, so 96 device
  // sectors (49,152 bytes) are read.
  std::vector<uint8_t> region(12 * scale * 512);
  if (!device->ReadSectors(region.data(), sector, 12 * scale)) return false;
  const ByteSpan span(region.data(), region.size());
  const uint32_t sum = ExfatBootChecksum(span, boot.bytesPerSector);
  const size_t checksumSector = size_t{boot.bytesPerSector} * 11;
  // Every 32-bit word of sector 11 must equal the sum, and a single mismatch rejects the region.
  for (size_t i = 0; i < boot.bytesPerSector; i += 4) {
    if (span.Le32At(checksumSector + i) != sum) return false;
  }
  return true;
}

}  // namespace qm::exfat
