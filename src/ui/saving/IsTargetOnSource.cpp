#include "ui/saving/IsTargetOnSource.h"

#include <sys/stat.h>

#include <algorithm>

#include "storage/DiskDev.h"
#include "storage/PartitionDevice.h"
#include "storage/TargetDisk.h"
#include "storage/enum/DeviceRecord.h"

namespace {

constexpr int kCardMode = 6;

// The target's volume is the chosen partition's own kernel node.
bool OnPartitionNode(const std::string& target, const std::string& node) {
  struct stat partition {};
  struct stat where {};
  if (node.empty() || stat(node.c_str(), &partition) != 0 || !S_ISBLK(partition.st_mode)) return false;
  if (stat(target.c_str(), &where) != 0) return false;
  return where.st_dev == partition.st_rdev;
}

bool SameDisk(CDiskDev* a, CDiskDev* b) {
  if (!a || !b) return false;
  return a == b || (a->GetDiskNumber() >= 0 && a->GetDiskNumber() == b->GetDiskNumber());
}

}  // namespace

bool IsTargetOnSource(IStorageDev* device, const QString& path, int mode, const DeviceRecord* chosen,
                      const std::vector<DeviceRecord>* devices) {
  if (path.size() <= 1 || !path.startsWith(QLatin1Char('/')) || mode != kCardMode) return false;
  const std::string target = path.toStdString();
  TargetMount mount;
  if (!FindMount(target, &mount)) return false;

  if (chosen) {
    static const std::vector<DeviceRecord> kNone;
    if (SharesDiskSpace(*chosen, mount.mountPoint, devices ? *devices : kNone) ||
        OnPartitionNode(target, chosen->volumePath)) {
      return true;
    }
    // A mount the device list does not tie to a disk (a FUSE mount served
    // from the card, say): compare what lies under it with each disk of
    // the record.
    const size_t count = std::min(chosen->extents.size(), DeviceRecord::kMaxExtents);
    for (size_t i = 0; i < count && chosen->extents[i].disk; ++i) {
      if (TargetIsOnSource(target, chosen->extents[i].disk->GetPath())) return true;
    }
    return false;
  }

  IStorageDev* disk = device;
  if (disk && disk->GetDeviceType() == DEVICE_PARTITION) disk = static_cast<CPartitionDevice*>(disk)->GetParent();
  if (!disk || disk->GetDeviceType() != DEVICE_DISK) return false;
  auto* source = dynamic_cast<CDiskDev*>(disk);
  if (!source) return false;
  if (devices) {
    for (const DeviceRecord& record : *devices) {
      if (record.mountPoint != mount.mountPoint) continue;
      const size_t count = std::min(record.extents.size(), DeviceRecord::kMaxExtents);
      for (size_t i = 0; i < count && record.extents[i].disk; ++i) {
        if (SameDisk(record.extents[i].disk, source)) return true;
      }
      break;
    }
  }
  // A target the device list does not show (local drives hidden, a
  // folder mounted elsewhere): compare the disks under both.
  return TargetIsOnSource(target, source->GetPath());
}
