/*
 * Fills the row model in order: the floppies, then each disk of every source followed by its
 * records, then the multi-extent volumes.
 */
#include "ui/devices/FileTypeRecvListModel.h"

#include "ui/devices/DeviceLists.h"

FileTypeRecvListModel::FileTypeRecvListModel(std::vector<const DeviceLists*> sources)
    : DeviceRowListModel(std::move(sources)) {
  AddFloppies();
  for (const DeviceLists* lists : Sources()) {
    for (const auto& disk : lists->disks) {
      AddDisk(disk.get());
      AddRecordsOf(disk.get());
    }
  }
  for (const DeviceLists* lists : Sources()) {
    for (const DeviceRecord& r : lists->devices) {
      // Spanning volumes come after every disk of every source.
      if (!r.floppy && r.extents.size() > 1) AddRecord(&r);
    }
  }
}
