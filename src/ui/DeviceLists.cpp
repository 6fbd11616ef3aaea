/*
 * Fills and empties the home page's device lists. EnumerateDeviceLists reads the machine's disks,
 * the devices on them and each disk's description. AddDiskImage adds one image file as a disk,
 * together with the partitions found in its table. Descriptions are keyed by disk pointer, so each
 * entry stays paired with a disk held in disks.
 */
#include "ui/DeviceLists.h"

#include <filesystem>

#include "app/StringTable.h"
#include "app/WideText.h"
#include "partition/PartitionTableAnalyze.h"
#include "storage/RescueMapFile.h"
#include "storage/enum/EnumerateDevices.h"
#include "storage/enum/EnumerateDisks.h"
#include "storage/enum/QueryDiskDescription.h"

namespace {

constexpr int kTextDiskImage = 2022;

}  // namespace

void DeviceLists::Clear() {
  devices.clear();
  descriptions.clear();
  disks.clear();
}

const DiskDescription& DeviceLists::DescriptionOf(const CDiskDev* disk) const {
  // A disk with no entry gets one shared default-built description.
  static const DiskDescription kNone;
  auto found = descriptions.find(disk);
  return found == descriptions.end() ? kNone : found->second;
}

void EnumerateDeviceLists(DeviceLists& lists, const SysfsView& system) {
  lists.Clear();
  // Devices are enumerated after disks, because EnumerateDevices takes the disk list.
  EnumerateDisks(lists.disks, system);
  EnumerateDevices(lists.disks, lists.devices, system);
  for (const auto& disk : lists.disks) {
    DiskDescription description;
    QueryDiskDescription(*disk, &description, system);
    // The key is the disk's address, which stays valid while its unique_ptr is held in disks.
    lists.descriptions[disk.get()] = description;
  }
}

bool AddDiskImage(DeviceLists& lists, const std::string& path) {
  // Disk number -1: the list model shows a disk as an image when it is an image file with a number
  // below zero.
  auto disk = std::make_unique<CDiskDev>(path, -1);
  // Returning here discards the disk, so the lists stay unchanged.
  if (!disk->IsOpen() || disk->GetSectorCount() == 0) return false;
  disk->SetBusType(BUS_FILE_BACKED_VIRTUAL);
  // The scan's summary of unreadable sectors tells the user about them.
  qm::UseMapBeside(disk.get());

  std::vector<PartitionRecord> partitions;
  AnalysePartitionTable(disk.get(), partitions);
  DiskDescription description;
  description.busType = BUS_FILE_BACKED_VIRTUAL;
  description.product = std::filesystem::path(path).filename().string();
  description.busText = WideToUtf8(LoadText(kTextDiskImage));
  for (PartitionRecord& p : partitions) {
    // Partitions that have no device are skipped.
    if (!p.device) continue;
    DeviceRecord r;
    r.fileSystemType = p.fileSystemType;
    r.label = p.label;
    // A single extent on this image, so the list model counts the record as lying on this disk
    // alone.
    r.extents.push_back({p.device->GetStartSector(), p.device->GetSectorCount(), disk.get()});
    r.description = description.product;
    // The device is moved only after the extent above has read through p.device.
    r.device = std::move(p.device);
    lists.devices.push_back(std::move(r));
  }
  lists.descriptions[disk.get()] = description;
  // The address stored in the records and as the key stays the same when the unique_ptr moves into
  // disks.
  lists.disks.push_back(std::move(disk));
  return true;
}

bool IsLocalBus(uint32_t busType) {
  switch (busType) {
    case BUS_SCSI:
    case BUS_ATAPI:
    case BUS_ATA:
    case BUS_SSA:
    case BUS_RAID:
    case BUS_SAS:
    case BUS_SATA:
    // Virtual machines' and NVMe disks are the machine's own disks here.
    case BUS_VIRTUAL:
    case BUS_NVME: return true;
    default: return false;
  }
}
