/*
 * Supplies the home page list's texts, sizes and images from rows that point into one or more
 * DeviceLists. Subclasses build the rows with AddDisk, AddRecord, AddRecordsOf, AddFloppies and
 * DropDiskRow. The getters find a disk's description through whichever source holds it.
 */
#include "ui/DeviceRowListModel.h"

#include "fs/FileSystemTypes.h"
#include "storage/DiskDev.h"
#include "ui/DeviceLists.h"
#include "ui/UiText.h"

namespace {

constexpr int kTextScan = 2015;

// A record with extents on more than one disk stands as its own group.
bool SpansDisks(const DeviceRecord& record) { return record.extents.size() > 1; }

}  // namespace

QString RecordName(const DeviceRecord& record) {
  const QString type =
      QLatin1Char('(') + QString::fromStdString(FileSystemNameA(record.fileSystemType)) + QLatin1Char(')');
  // An unlabelled record shows only its type name in brackets.
  if (record.label.empty()) return type;
  return QString::fromStdWString(record.label) + QLatin1Char(' ') + type;
}

QString RecordLocation(const DeviceRecord& record) {
  if (!record.mountPoint.empty()) return QString::fromStdString(record.mountPoint);
  if (!record.volumePath.empty()) return QString::fromStdString(record.volumePath);
  // A partition without a node of its own: the disk (or image) it is on.
  if (!record.extents.empty() && record.extents[0].disk) {
    return QString::fromStdString(record.extents[0].disk->GetPath());
  }
  return QStringLiteral("*");
}

const DeviceLists& DeviceRowListModel::ListsOf(const CDiskDev* disk) const {
  for (const DeviceLists* lists : sources_) {
    if (lists->descriptions.count(disk)) return *lists;
  }
  // A disk that no source knows falls back to the first source, which must exist; there
  // DescriptionOf gives the default description.
  return *sources_.front();
}

void DeviceRowListModel::AddFloppies() {
  for (const DeviceLists* lists : sources_) {
    for (const DeviceRecord& r : lists->devices) {
      // Floppy rows come from every source, in source order.
      if (r.floppy) rows_.push_back({DEVICE_ROW_FLOPPY, nullptr, &r});
    }
  }
}

int DeviceRowListModel::AddRecordsOf(const CDiskDev* disk) {
  int added = 0;
  for (const DeviceLists* lists : sources_) {
    for (const DeviceRecord& r : lists->devices) {
      // Counts only records whose single extent lies on this disk; floppies and records spanning
      // disks are left out.
      if (r.floppy || SpansDisks(r) || r.extents.empty() || r.extents[0].disk != disk) continue;
      AddRecord(&r);
      ++added;
    }
  }
  return added;
}

void DeviceRowListModel::DropDiskRow(int index) {
  rows_.erase(rows_.begin() + index);
  // Rows disk, record: dropping index 0 moves the record to 0, and loneRecords_ then makes
  // IsGroupRow treat it as a group row.
  loneRecords_.insert(index);
}

bool DeviceRowListModel::IsGroupRow(int row) const {
  const DeviceRow& r = Row(row);
  switch (r.kind) {
    case DEVICE_ROW_DISK:
    case DEVICE_ROW_FLOPPY: return true;
    // A record row is a group when it spans disks or was left alone by DropDiskRow.
    default: return SpansDisks(*r.record) || loneRecords_.count(row) > 0;
  }
}

QString DeviceRowListModel::GetText(int row, int column) const {
  const DeviceRow& r = Row(row);
  switch (column) {
    case DEVICE_COLUMN_DRIVE:
      if (r.kind == DEVICE_ROW_DISK) return QString::fromStdString(DescriptionText(ListsOf(r.disk).DescriptionOf(r.disk)));
      // Record and floppy rows show the name and the location on two lines.
      return RecordName(*r.record) + QLatin1Char('\n') + RecordLocation(*r.record);
    case DEVICE_COLUMN_INFO:
      if (r.kind == DEVICE_ROW_DISK) return QString::fromStdString(ListsOf(r.disk).DescriptionOf(r.disk).busText);
      if (r.kind == DEVICE_ROW_RECORD) return QString::fromStdString(r.record->description);
      return {};
    // Every row's scan column shows the same text.
    case DEVICE_COLUMN_SCAN: return UiText(kTextScan);
    default: return {};
  }
}

uint64_t DeviceRowListModel::GetSize(int row, int) const {
  const DeviceRow& r = Row(row);
  // Sector count times kSectorSize; a record without a device reports 0.
  if (r.kind == DEVICE_ROW_DISK) return r.disk->GetSectorCount() * kSectorSize;
  return r.record->device ? r.record->device->GetSectorCount() * kSectorSize : 0;
}

int DeviceRowListModel::GetImage(int row) const {
  const DeviceRow& r = Row(row);
  // A record row takes the disk of its first extent.
  CDiskDev* disk = r.kind == DEVICE_ROW_DISK ? r.disk
                         : r.kind == DEVICE_ROW_RECORD && !r.record->extents.empty() ? r.record->extents[0].disk
                                                                                    : nullptr;
  if (r.kind == DEVICE_ROW_FLOPPY) return kImageCard;
  if (!disk) return kImageLocalVolume;
  // Images added by hand carry disk number -1 from AddDiskImage.
  if (disk->IsImageFile() && disk->GetDiskNumber() < 0) return kImageDiskImage;
  const bool removable = !IsLocalBus(static_cast<uint32_t>(disk->GetBusType()));
  // Removable disks and their volumes share the card image.
  if (r.kind == DEVICE_ROW_DISK) return removable ? kImageCard : kImageLocalDisk;
  return removable ? kImageCard : kImageLocalVolume;
}
