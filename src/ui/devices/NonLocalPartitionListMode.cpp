/*
 * Builds the row list from the floppies, then from each disk that is not on a local bus. Each
 * disk's description and bus type are logged before the bus is checked.
 */
#include "ui/devices/NonLocalPartitionListMode.h"

#include "app/Log.h"
#include "storage/DiskDev.h"
#include "ui/devices/DeviceLists.h"

NonLocalPartitionListMode::NonLocalPartitionListMode(std::vector<const DeviceLists*> sources)
    : DeviceRowListModel(std::move(sources)) {
  AddFloppies();
  for (const DeviceLists* lists : Sources()) {
    for (const auto& disk : lists->disks) {
      const std::string description = DescriptionText(lists->DescriptionOf(disk.get()));
      LogA(LOG_INFO, "%s, bus_type: %d", description.c_str(), disk->GetBusType());
      if (IsLocalBus(static_cast<uint32_t>(disk->GetBusType()))) continue;
      // When AddRecordsOf returns 1, the disk's own row is dropped. Its index was taken before
      // AddDisk, so the single record is left standing in the disk's place.
      const int diskRow = GetCount();
      AddDisk(disk.get());
      if (AddRecordsOf(disk.get()) == 1) DropDiskRow(diskRow);
    }
  }
}
