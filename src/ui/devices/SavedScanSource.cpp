/*
 * Records the device a scan read, and finds it again later. ScannedSourceIdentity stores the
 * device's size, type and fingerprint. When one disk lies under the device, it also stores that
 * disk's path, start sector, model and serial. FindSavedSource walks the device lists in two
 * passes: first by saved place, then by size plus matching contents. SavedSourceDifferences
 * compares a found device with the saved identity. Recording and comparing both go through DiskOf
 * and Hardware, so model and serial are read the same way each time.
 */
#include "ui/devices/SavedScanSource.h"

#include "storage/DiskDev.h"
#include "ui/DeviceLists.h"

namespace qm {

namespace {

// The disk below a scanned device: the disk itself, or the one disk a
// partition lies on; null for volumes over several disks.
const CDiskDev* DiskOf(IStorageDev* device, const DeviceRecord* chosen) {
  if (!chosen) return dynamic_cast<const CDiskDev*>(device);
  return chosen->extents.size() == 1 ? chosen->extents[0].disk : nullptr;
}

void Hardware(const CDiskDev* disk, const std::vector<const DeviceLists*>& lists, std::string* model,
              std::string* serial) {
  model->clear();
  serial->clear();
  // Image files and devices without a single underlying disk keep an empty model and serial.
  if (!disk || disk->IsImageFile()) return;
  // Every list that describes the disk is read in turn, so a later list overwrites the values
  // taken from an earlier one.
  for (const DeviceLists* l : lists) {
    if (!l->descriptions.count(disk)) continue;
    const DiskDescription& d = l->DescriptionOf(disk);
    *model = ModelText(d);
    *serial = d.serial;
  }
}

}  // namespace

SourceIdentity ScannedSourceIdentity(IStorageDev* device, const DeviceRecord* chosen,
                                     const std::vector<const DeviceLists*>& lists) {
  SourceIdentity id;
  id.sectorCount = device->GetSectorCount();
  id.deviceType = device->GetDeviceType();
  if (const CDiskDev* disk = DiskOf(device, chosen)) {
    id.path = disk->GetPath();
    // A whole disk starts at sector 0. A partition records the start of its only extent; DiskOf
    // returned non-null only because there is exactly one.
    id.startSector = chosen ? chosen->extents[0].startSector : 0;
    Hardware(disk, lists, &id.model, &id.serial);
  }
  id.fingerprint = ReadFingerprint(device);
  return id;
}

bool FindSavedSource(const SourceIdentity& saved, const std::vector<const DeviceLists*>& lists, IStorageDev** device,
                     const DeviceRecord** chosen) {
  // Device type 0 marks a whole disk. Only then are the lists' disks searched; otherwise their
  // partition records are searched.
  const bool wholeDisk = saved.deviceType == 0;
  // At the saved place first (whatever its size now, so that a change is
  // reported rather than the device missed); then by size and contents.
  for (bool byPlace : {true, false}) {
    for (const DeviceLists* l : lists) {
      if (wholeDisk) {
        for (const auto& disk : l->disks) {
          // In the second pass the size is compared first. SourceDifferences gets an empty model
          // and serial, so hardware text plays no part in the match.
          if (byPlace ? disk->GetPath() != saved.path
                      : disk->GetSectorCount() != saved.sectorCount ||
                            !SourceDifferences(saved, disk.get(), "", "").empty()) {
            continue;
          }
          *device = disk.get();
          *chosen = nullptr;
          return true;
        }
        continue;
      }
      for (const DeviceRecord& r : l->devices) {
        // A record without a device cannot be returned, so it is skipped in both passes.
        if (!r.device) continue;
        // A partition's place is its only disk's path plus its start sector. Records spread over
        // several disks therefore never match by place.
        const bool samePlace = r.extents.size() == 1 && r.extents[0].disk &&
                               r.extents[0].disk->GetPath() == saved.path &&
                               r.extents[0].startSector == saved.startSector;
        if (byPlace ? !samePlace
                    : r.device->GetSectorCount() != saved.sectorCount ||
                          !SourceDifferences(saved, r.device.get(), "", "").empty()) {
          continue;
        }
        *device = r.device.get();
        *chosen = &r;
        return true;
      }
    }
  }
  return false;
}

std::vector<std::wstring> SavedSourceDifferences(const SourceIdentity& saved, IStorageDev* device,
                                                 const DeviceRecord* chosen,
                                                 const std::vector<const DeviceLists*>& lists) {
  std::string model, serial;
  Hardware(DiskOf(device, chosen), lists, &model, &serial);
  return SourceDifferences(saved, device, model, serial);
}

}  // namespace qm
