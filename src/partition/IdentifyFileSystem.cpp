/*
 * Decides which file system starts at a sector by trying NTFS, FAT, exFAT and BitLocker probes in
 * that order, each reading its own sectors. Each probe writes into *result only after its
 * signature test passes, so a failed probe leaves the caller's preset values. The short-circuit
 * chain in IdentifyFileSystem stops at the first match.
 */
#include "partition/IdentifyFileSystem.h"

#include <array>

#include "fs/exfat/IdentifyExfat.h"
#include "fs/fat/FATBootSector.h"
#include "fs/fat/FATVolumeLabel.h"
#include "fs/ntfs/NtfsBootSector.h"
#include "fs/ntfs/VolumeLabel.h"
#include "storage/ByteSpan.h"

namespace {

bool IdentifyNtfs(FsIdentification* result, IStorageDev* device, uint64_t sector) {
  std::array<uint8_t, 512> buf{};
  if (!device->ReadSectors(buf.data(), sector, 1)) return false;
  ByteSpan boot(buf.data(), buf.size());
  if (!IsNtfsBootSector(boot)) return false;
  const NtfsBootSectorInfo info = ReadNtfsBootSector(boot);
  result->fileSystemType = FS_NTFS;
  result->sizeSectors = info.totalSectors;
  result->sectorsPerCluster = info.sectorsPerCluster;
  // The label is cleared first because ReadNtfsVolumeLabel leaves the string unchanged when it
  // finds no label. Its result is ignored, so an unreadable record still gives an NTFS match.
  result->label.clear();
  ReadNtfsVolumeLabel(device, sector, buf.data(), &result->label, FsIdentification::kMaxLabel);
  return true;
}

bool IdentifyFat(FsIdentification* result, IStorageDev* device, uint64_t sector) {
  std::array<uint8_t, 4 * 512> buf{};
  // Four sectors must be readable for a FAT match, though only the first 512 bytes form the boot
  // sector.
  if (!device->ReadSectors(buf.data(), sector, 4)) return false;
  const CFATBootSector boot(ByteSpan(buf.data(), 512));
  if (!boot.IsFat()) return false;
  result->fileSystemType = boot.GetType();
  result->sizeSectors = boot.GetTotalSectors();
  result->sectorsPerCluster = 0;
  result->label.clear();
  std::wstring label;
  // The label is cut to kMaxLabel here, since ReadFatVolumeLabel takes no limit.
  if (ReadFatVolumeLabel(device, sector, boot, &label)) result->label = label.substr(0, FsIdentification::kMaxLabel);
  return true;
}

bool IdentifyExfatVolume(FsIdentification* result, IStorageDev* device, uint64_t sector) {
  uint64_t size = 0;
  std::wstring label;
  if (!IdentifyExfat(device, sector, &size, &label)) return false;
  result->fileSystemType = FS_EXFAT;
  result->sizeSectors = size;
  result->sectorsPerCluster = 0;
  result->label = label.substr(0, FsIdentification::kMaxLabel);
  return true;
}

// BitLocker volumes carry "-FVE-FS-" where a boot sector has its OEM name;
// volumes encrypted by BitLocker To Go show "MSWIN4.1".
bool IdentifyBitLocker(FsIdentification* result, IStorageDev* device, uint64_t sector) {
  std::array<uint8_t, 512> buf{};
  if (!device->ReadSectors(buf.data(), sector, 1)) return false;
  ByteSpan boot(buf.data(), buf.size());
  // Nine bytes are compared from offset 3, so the byte after the eight-character name must be zero
  // too.
  if (!boot.Equals(3, "-FVE-FS-\0", 9) && !boot.Equals(3, "MSWIN4.1\0", 9)) return false;
  result->fileSystemType = FS_BITLOCKER;
  result->sizeSectors = 0;
  result->sectorsPerCluster = 0;
  result->label.clear();
  return true;
}

}  // namespace

bool IdentifyFileSystem(FsIdentification* result, IStorageDev* device, uint64_t sector) {
  if (!result || !device) return false;
  return IdentifyNtfs(result, device, sector) || IdentifyFat(result, device, sector) ||
         IdentifyExfatVolume(result, device, sector) || IdentifyBitLocker(result, device, sector);
}
