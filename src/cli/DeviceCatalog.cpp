/*
 * Gathers the disks and the devices on them through one sysfs view and prints them as numbered
 * rows. Disks take numbers from 1 and the devices continue after them, the order that IsDisk, Disk
 * and Device in the header expect. A device is tied to its disk through its first extent only.
 */
#include "cli/DeviceCatalog.h"

#include <cstdio>

#include "app/WideText.h"
#include "cli/ProgressLine.h"
#include "fs/FileSystemTypes.h"
#include "storage/enum/EnumerateDevices.h"
#include "storage/enum/EnumerateDisks.h"
#include "storage/enum/QueryDiskDescription.h"
#include "storage/enum/SysfsView.h"

void DeviceCatalog::Load() {
  SysfsView system;
  // Devices are enumerated against the disk list, so that list must be filled first.
  EnumerateDisks(disks_, system);
  EnumerateDevices(disks_, devices_, system);
}

std::vector<PartitionEntry> DeviceCatalog::EntriesOf(const CDiskDev* disk) const {
  std::vector<PartitionEntry> entries;
  for (const DeviceRecord& r : devices_) {
    // Records without extents, or whose first extent lies on another disk, are left out.
    if (r.extents.empty() || r.extents[0].disk != disk) continue;
    entries.push_back({r.fileSystemType, r.extents[0].startSector, r.extents[0].length});
  }
  return entries;
}

std::string DeviceCatalog::DiskPathOf(const DeviceRecord& record) const {
  return record.extents.empty() || !record.extents[0].disk ? std::string() : record.extents[0].disk->GetPath();
}

void DeviceCatalog::Print(std::FILE* out) const {
  SysfsView system;
  std::fprintf(out, "Disks:\n");
  if (disks_.empty()) std::fprintf(out, "  (none that can be read; reading disks needs root or the disk group)\n");
  size_t number = 1;
  for (const auto& disk : disks_) {
    DiskDescription d;
    QueryDiskDescription(*disk, &d, system);
    // Sizes count 512-byte sectors; number carries on into the device rows.
    std::fprintf(out, "  %2zu  %-14s %10s  %s\n", number++, disk->GetPath().c_str(),
                 SizeText(disk->GetSectorCount() * 512).c_str(), DescriptionText(d).c_str());
  }
  std::fprintf(out, "Devices:\n");
  if (devices_.empty()) std::fprintf(out, "  (none)\n");
  for (const DeviceRecord& r : devices_) {
    const std::string label = WideToUtf8(r.label);
    std::string where = DiskPathOf(r);
    if (!r.extents.empty()) where += " at sector " + std::to_string(r.extents[0].startSector);
    // A record without a device object shows a size of 0.
    std::fprintf(out, "  %2zu  %-9s %10s  %-16s %-24s %s  %s\n", number++, FileSystemNameA(r.fileSystemType),
                 SizeText(r.device ? r.device->GetSectorCount() * 512 : 0).c_str(),
                 label.empty() ? "(no label)" : ("\"" + label + "\"").c_str(),
                 r.mountPoint.empty() ? "(not mounted)" : r.mountPoint.c_str(), where.c_str(),
                 r.description.c_str());
  }
}
