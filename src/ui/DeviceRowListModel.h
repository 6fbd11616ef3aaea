// The rows of the home page's device list: a sequence of (kind, object)
// pairs over the page's device lists. Kind 0 is a disk, 1 a device record
// (a partition or a dynamic volume), 2 a floppy drive. The two models
// differ only in which rows they build.
#pragma once

#include <QString>
#include <set>
#include <vector>

#include "ui/IListModel.h"

class CDiskDev;
struct DeviceLists;
struct DeviceRecord;

enum DeviceRowKind { DEVICE_ROW_DISK = 0, DEVICE_ROW_RECORD = 1, DEVICE_ROW_FLOPPY = 2 };

struct DeviceRow {
  int kind = DEVICE_ROW_DISK;
  CDiskDev* disk = nullptr;              // disk rows
  const DeviceRecord* record = nullptr;  // record and floppy rows
};

// A partition's or volume's name in the list, "LABEL (FAT32)", and where
// it is: its mount point, else its device node, else the disk or image it
// lies on. The list shows the two on two lines of the Drive cell.
QString RecordName(const DeviceRecord& record);
QString RecordLocation(const DeviceRecord& record);

// Columns of the home page's list.
enum DeviceListColumn { DEVICE_COLUMN_DRIVE = 0, DEVICE_COLUMN_CAPACITY = 1, DEVICE_COLUMN_INFO = 2, DEVICE_COLUMN_SCAN = 3 };

class DeviceRowListModel : public IListModel {
public:
  // Row images: a volume of a local disk, a card, a disk image, a local disk.
  enum Image { kImageLocalVolume = 0, kImageCard = 1, kImageDiskImage = 2, kImageLocalDisk = 3 };

  // sources are the machine's lists, then the disk images opened by hand;
  // they must outlive the model.
  explicit DeviceRowListModel(std::vector<const DeviceLists*> sources) : sources_(std::move(sources)) {}

  int GetCount() const override { return static_cast<int>(rows_.size()); }
  bool IsGroupRow(int row) const override;
  QString GetText(int row, int column) const override;
  uint64_t GetSize(int row, int column) const override;
  int GetImage(int row) const override;

  const DeviceRow& Row(int row) const { return rows_.at(static_cast<size_t>(row)); }

protected:
  const std::vector<const DeviceLists*>& Sources() const { return sources_; }
  const DeviceLists& ListsOf(const CDiskDev* disk) const;
  void AddDisk(CDiskDev* disk) { rows_.push_back({DEVICE_ROW_DISK, disk, nullptr}); }
  void AddRecord(const DeviceRecord* record) { rows_.push_back({DEVICE_ROW_RECORD, nullptr, record}); }
  void AddFloppies();
  // Adds the records that lie on disk alone; returns how many.
  int AddRecordsOf(const CDiskDev* disk);
  // Removes the disk row at index: its only record stands alone in its
  // place, as a group row.
  void DropDiskRow(int index);

private:
  std::vector<const DeviceLists*> sources_;
  std::vector<DeviceRow> rows_;
  std::set<int> loneRecords_;
};
