/*
 * Assembles the device records for a disk list: each disk's analysed partitions, then the dynamic
 * volumes, then the floppy drives, each record taking ownership of its device. Unlocked BitLocker
 * partitions are redirected to their decrypted mapping only after all records exist. Ordering runs
 * last, so records from every step are sorted together.
 */
#include "storage/enum/EnumerateDevices.h"

#include <algorithm>
#include <filesystem>

#include "partition/IdentifyFileSystem.h"
#include "partition/PartitionTableAnalyze.h"
#include "storage/VolumeDevice.h"
#include "storage/enum/DiskDescription.h"
#include "storage/enum/DynamicVolumes.h"
#include "storage/enum/QueryDiskDescription.h"

namespace fs = std::filesystem;

namespace {

// 2^41 bytes in 512-byte sectors is 2^32 sectors; dynamic volumes at or above this are left out.
constexpr uint64_t kMaxVolumeSectors = (1ull << 41) / 512;  // 2 TiB

CDiskDev* FindDisk(const DiskList& disks, IStorageDev* device) {
  for (const auto& d : disks) {
    if (d.get() == device) return d.get();
  }
  return nullptr;
}

// One member's part of a dynamic volume's description.
std::string MemberText(const DiskDescription& d) {
  // A vendor that is empty or starts with '(' is dropped in favour of the product alone, and SCSI
  // members get their bus text appended.
  std::string text = (d.vendor.empty() || d.vendor[0] == '(') ? d.product : d.vendor + "  " + d.product;
  if (d.busType == BUS_SCSI) text += std::string(" ") + d.busText;
  return text;
}

void AddPartitions(CDiskDev& disk, std::vector<DeviceRecord>& devices, const SysfsView& system) {
  std::vector<PartitionRecord> partitions;
  AnalysePartitionTable(&disk, partitions);
  if (partitions.empty()) return;
  AssignMountPoints(disk, partitions, system);
  DiskDescription description;
  QueryDiskDescription(disk, &description, system);
  for (PartitionRecord& p : partitions) {
    // Partitions for which the analysis made no device get no record.
    if (!p.device) continue;
    DeviceRecord r;
    r.kind = DEVICE_KIND_BASIC;
    r.fileSystemType = p.fileSystemType;
    r.mountPoint = p.mountPoint;
    r.label = p.label;
    r.extents.push_back({p.device->GetStartSector(), p.device->GetSectorCount(), &disk});
    r.description = DescriptionText(description);
    r.usb = description.busType == BUS_USB;
    r.volumePath = p.volumePath;
    r.device = std::move(p.device);
    devices.push_back(std::move(r));
  }
}

void AddDynamicVolumes(DiskList& disks, std::vector<DeviceRecord>& devices, const SysfsView& system) {
  std::vector<DynamicVolumeRecord> volumes;
  FindDynamicVolumes(disks, volumes, &system);
  for (DynamicVolumeRecord& v : volumes) {
    // Volumes without a device, or at or over the size limit, are skipped.
    if (!v.device || v.device->GetSectorCount() >= kMaxVolumeSectors) continue;
    DeviceRecord r;
    r.kind = DEVICE_KIND_DYNAMIC;
    r.fileSystemType = v.fileSystemType;
    r.label = v.label;
    r.mountPoint = v.mountPoint;
    std::vector<VolumeExtent> extents;
    v.device->GetExtents(extents);
    for (const VolumeExtent& e : extents) {
      CDiskDev* disk = FindDisk(disks, e.disk);
      // Members that are not in the disk list are left out of both the extents and the
      // description, and at most kMaxExtents members are recorded; member texts are joined with
      // ';'.
      if (!disk || r.extents.size() == DeviceRecord::kMaxExtents) continue;
      r.extents.push_back({e.diskStart, e.length, disk});
      DiskDescription d;
      QueryDiskDescription(*disk, &d, system);
      if (!r.description.empty()) r.description += ";";
      r.description += MemberText(d);
    }
    r.device = std::move(v.device);
    devices.push_back(std::move(r));
  }
}

// An unlocked BitLocker partition is read through its dm-crypt mapping,
// which shows the decrypted volume.
void OpenUnlockedBitLocker(DeviceRecord& r, const SysfsView& system) {
  // Only partition records that have a kernel node and a first extent on a known disk qualify; the
  // holder is found from the disk's and the partition's kernel names.
  if (r.fileSystemType != FS_BITLOCKER || r.volumePath.empty() || !r.device) return;
  if (r.device->GetDeviceType() != DEVICE_PARTITION || r.extents.empty() || !r.extents[0].disk) return;
  const std::string disk = KernelName(*r.extents[0].disk);
  const std::string part = fs::path(r.volumePath).filename().string();
  const std::string holder = system.BitLockerHolderOf(disk, part);
  if (holder.empty()) return;
  auto volume = std::make_unique<CVolumeDevice>(system.DevNode(holder));
  if (!volume->IsOpen()) return;
  CVolumeDevice* decrypted = volume.get();
  auto* window = static_cast<CPartitionDevice*>(r.device.get());
  // From here on, reads through the partition record go to the decrypted device.
  window->SetOverrideDevice(std::move(volume));
  FsIdentification id;
  if (!IdentifyFileSystem(&id, window, 0)) return;
  r.fileSystemType = id.fileSystemType;
  r.label = id.label;
  // The NTFS size is rounded down to whole clusters: 1003 sectors at 8 per cluster gives 1000.
  // When identification fails, the override stays and the record keeps its BitLocker type.
  if (id.fileSystemType == FS_NTFS && id.sectorsPerCluster != 0) {
    decrypted->SetSectorCount(id.sizeSectors / id.sectorsPerCluster * id.sectorsPerCluster);
  }
}

}  // namespace

void AssignMountPoints(CDiskDev& disk, std::vector<PartitionRecord>& partitions, const SysfsView& system) {
  // Disks with a negative number get no mount points.
  if (disk.GetDiskNumber() < 0) return;
  const std::string name = KernelName(disk);
  for (PartitionRecord& p : partitions) {
    p.mountPoint = system.MountPointAt(name, p.startSector, &p.volumePath);
  }
}

void AddFloppyDrives(std::vector<DeviceRecord>& devices, const SysfsView& system) {
  // Stops at the first drive that is absent or has no disk, so fd1 is tried only after fd0 has
  // been added.
  for (const char* name : {"fd0", "fd1"}) {
    std::error_code ec;
    if (!fs::exists(system.BlockDir(name), ec)) return;
    auto floppy = std::make_unique<CVolumeDevice>(system.DevNode(name));
    // A drive without a disk cannot be opened or has no size.
    if (!floppy->IsOpen() || floppy->GetSectorCount() == 0) return;
    DeviceRecord r;
    r.floppy = true;
    r.mountPoint = system.MountPointOfBlock(name);
    r.volumePath = system.DevNode(name);
    FsIdentification id;
    if (IdentifyFileSystem(&id, floppy.get(), 0)) {
      r.fileSystemType = id.fileSystemType;
      r.label = id.label;
    }
    r.device = std::move(floppy);
    devices.push_back(std::move(r));
  }
}

void OrderDeviceList(std::vector<DeviceRecord>& devices) {
  // Mounted records move to the front in their existing order, and only that front range is then
  // sorted by mount point text.
  auto unmounted = std::stable_partition(devices.begin(), devices.end(),
                                         [](const DeviceRecord& r) { return !r.mountPoint.empty(); });
  std::stable_sort(devices.begin(), unmounted,
                   [](const DeviceRecord& a, const DeviceRecord& b) { return a.mountPoint < b.mountPoint; });
}

void EnumerateDevices(DiskList& disks, std::vector<DeviceRecord>& devices, const SysfsView& system) {
  // An empty disk list adds nothing, not even the floppy drives.
  if (disks.empty()) return;
  for (auto& disk : disks) AddPartitions(*disk, devices, system);
  AddDynamicVolumes(disks, devices, system);
  AddFloppyDrives(devices, system);
  for (DeviceRecord& r : devices) OpenUnlockedBitLocker(r, system);
  OrderDeviceList(devices);
}
