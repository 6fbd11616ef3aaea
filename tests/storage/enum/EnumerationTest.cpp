/*
 * Checks disk enumeration, disk description queries, device enumeration and list ordering against
 * a fixture tree that stands in for sysfs, /dev and mountinfo. The last test runs against the real
 * system with a loop device. Each fixture test builds its own SysfsView from that tree.
 * EnumerateDevices is always given the DiskList that EnumerateDisks filled, so disks must be
 * enumerated first.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "storage/enum/EnumerateDevices.h"
#include "storage/enum/EnumerateDisks.h"
#include "storage/enum/QueryDiskDescription.h"

namespace {

// Order matters: SystemPaths is brace-initialised as sys root, dev root, mountinfo file, all under
// the fixture's "tree" directory.
SystemPaths TreePaths(const std::string& fixture) {
  const std::string root = (qmtest::FixtureDir(fixture) / "tree").string();
  return {root + "/sys", root + "/dev", root + "/mountinfo"};
}

// Pairs each kernel name with its disk number. The numbers in the first test show that a disk
// keeps its place among the candidates: sde is the fifth candidate, so it stays #4 even though sdc
// and sdd are dropped.
std::vector<std::string> Names(const DiskList& disks) {
  std::vector<std::string> names;
  for (const auto& d : disks) names.push_back(KernelName(*d) + "#" + std::to_string(d->GetDiskNumber()));
  return names;
}

}  // namespace

TEST(EnumerateDisks, KeepsDisksWithMediaBelowTwoTebibytes) {
  QM_FIXTURE(fixture, "part_sysfs");
  SysfsView system(TreePaths(fixture));
  // The candidates are every block device considered, listed before the media and size checks
  // remove any.
  EXPECT_EQ(DiskCandidates(system),
            (std::vector<std::string>{"sda", "sdb", "sdc", "sdd", "sde", "mmcblk0", "loop1"}));
  DiskList disks;
  EnumerateDisks(disks, system);
  // sdc: reader without a card; sdd: exactly 2 TiB.
  EXPECT_EQ(Names(disks), (std::vector<std::string>{"sda#0", "sdb#1", "sde#4", "mmcblk0#5", "loop1#6"}));
  // disks[2] is sde, which is kept with one sector fewer than 2^32. Together with sdd being
  // dropped, this puts the cut-off exactly at that size.
  EXPECT_EQ(disks[2]->GetSectorCount(), (1ull << 32) - 1);
  // disks[1] is sdb.
  EXPECT_EQ(disks[1]->GetBusType(), BUS_USB);
}

TEST(QueryDiskDescription, ReadsSysfsAndMapsTheBus) {
  QM_FIXTURE(fixture, "part_sysfs");
  SysfsView system(TreePaths(fixture));
  struct Case {
    const char* name;
    uint32_t bus;
    const char* vendor;
    const char* product;
    const char* revision;
    const char* serial;
    const char* description;
  };
  const Case cases[] = {
      {"sda", BUS_SATA, "(Standard disk drives)", "QEMU HARDDISK", "2.5+", "", "QEMU HARDDISK"},
      {"sdb", BUS_USB, "Generic", "STORAGE DEVICE", "1206", "000000264001", "Generic STORAGE DEVICE USB Device"},
      {"sde", BUS_ATA, "ATA", "BIG DISK 2T", "", "", "ATA BIG DISK 2T"},
      {"mmcblk0", BUS_SD, "", "SD16G", "0x0", "0x1234abcd", "SD16G"},
      {"loop1", BUS_FILE_BACKED_VIRTUAL, "", "camera-card.img", "", "", "camera-card.img"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The disk is built straight from its dev node with number 0, without enumeration. The query
    // is expected to set the disk's bus type as well as fill d.
    CDiskDev disk(system.DevNode(c.name), 0);
    DiskDescription d;
    ASSERT_TRUE(QueryDiskDescription(disk, &d, system));
    EXPECT_EQ(d.busType, c.bus);
    EXPECT_EQ(disk.GetBusType(), static_cast<int>(c.bus));
    EXPECT_EQ(d.vendor, c.vendor);
    EXPECT_EQ(d.product, c.product);
    EXPECT_EQ(d.revision, c.revision);
    EXPECT_EQ(d.serial, c.serial);
    // The expected texts show how the fields combine: sdb gets " USB Device" appended, while sda's
    // placeholder vendor and the empty vendors are left out.
    EXPECT_EQ(DescriptionText(d), c.description);
  }
  // A failed query must still reset d, so stale values from an earlier query cannot survive.
  CDiskDev unknown(system.DevNode("nosuchdisk"), 0);
  DiskDescription d;
  d.vendor = "stale";
  EXPECT_FALSE(QueryDiskDescription(unknown, &d, system));
  EXPECT_EQ(d.vendor, "");
}

TEST(EnumerateDevices, ListsPartitionsVolumesAndFloppiesMountedFirst) {
  QM_FIXTURE(fixture, "part_sysfs");
  SysfsView system(TreePaths(fixture));
  DiskList disks;
  EnumerateDisks(disks, system);
  std::vector<DeviceRecord> devices;
  EnumerateDevices(disks, devices, system);
  // Seven records: the three mounted ones first, then the unmounted ones in disk order. Indexes 3,
  // 4 and 6 are checked separately below.
  ASSERT_EQ(devices.size(), 7u);
  struct Expected {
    size_t index;
    const char* mountPoint;
    const wchar_t* label;
    const char* location;
    uint64_t start;
    const char* disk;
    const char* description;
    bool usb;
  };
  const Expected expected[] = {
      {0, "/", L"SYSTEM", "(/, exFAT)", 2048, "sda", "QEMU HARDDISK", false},
      {1, "/media/user/CARD", L"CARD", "(/media/user/CARD, exFAT)", 8192, "sdb", "Generic STORAGE DEVICE USB Device", true},
      {2, "/media/user/SD CARD", L"SD CARD", "(/media/user/SD CARD, exFAT)", 2048, "mmcblk0", "SD16G", false},
      // Unmounted records follow in the order of the disks.
      {5, "", L"LOOPCARD", "(*, exFAT)", 0, "loop1", "camera-card.img", false},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.index);
    // Every record in the table is a basic exFAT partition of 16384 sectors on exactly one disk.
    const DeviceRecord& r = devices[e.index];
    EXPECT_EQ(r.mountPoint, e.mountPoint);
    EXPECT_EQ(r.label, e.label);
    EXPECT_EQ(r.fileSystemType, FS_EXFAT);
    EXPECT_EQ(DeviceLocationText(r), e.location);
    EXPECT_EQ(r.kind, DEVICE_KIND_BASIC);
    EXPECT_FALSE(r.floppy);
    ASSERT_EQ(r.extents.size(), 1u);
    EXPECT_EQ(r.extents[0].startSector, e.start);
    EXPECT_EQ(r.extents[0].length, 16384u);
    ASSERT_TRUE(r.extents[0].disk);
    EXPECT_EQ(KernelName(*r.extents[0].disk), e.disk);
    EXPECT_EQ(r.description, e.description);
    EXPECT_EQ(r.usb, e.usb);
    ASSERT_TRUE(r.device);
    EXPECT_EQ(r.device->GetDeviceType(), DEVICE_PARTITION);
  }
  // volumePath is the partition node for sdb. For loop1, whose extent starts at sector 0, it is
  // the whole-disk node.
  EXPECT_EQ(devices[1].volumePath, system.DevNode("sdb1"));
  EXPECT_EQ(devices[5].volumePath, system.DevNode("loop1"));
  // The unlocked BitLocker partition reads its dm-crypt mapping; the locked
  // one stays BITLOCKER.
  const DeviceRecord& unlocked = devices[3];
  EXPECT_EQ(unlocked.extents[0].startSector, 18432u);
  EXPECT_EQ(unlocked.fileSystemType, FS_NTFS);
  EXPECT_EQ(unlocked.label, L"UNLOCKED");
  // The decrypted volume's size is the NTFS size (16,383 sectors) cut to
  // whole clusters of 8 sectors.
  EXPECT_EQ(unlocked.device->GetSectorCount(), 16376u);
  std::vector<uint8_t> sector(512);
  // Sector 0 is read through the record's device rather than the raw disk. Finding the NTFS OEM id
  // at byte offset 3 proves the reads go through the decrypted mapping.
  ASSERT_TRUE(unlocked.device->ReadSectors(sector.data(), 0, 1));
  EXPECT_EQ(std::string(sector.begin() + 3, sector.begin() + 11), "NTFS    ");
  const DeviceRecord& locked = devices[4];
  EXPECT_EQ(locked.extents[0].startSector, 26624u);
  EXPECT_EQ(locked.fileSystemType, FS_BITLOCKER);
  EXPECT_EQ(DeviceLocationText(locked), "(*, BITLOCKER)");
  const DeviceRecord& floppy = devices[6];
  EXPECT_TRUE(floppy.floppy);
  EXPECT_EQ(floppy.fileSystemType, FS_FAT12);
  EXPECT_EQ(floppy.label, L"FLOPPY");
  EXPECT_EQ(DeviceLocationText(floppy), "(*, FAT12)");
  // The floppy has no partition extents but still gets a device of its own.
  EXPECT_TRUE(floppy.extents.empty());
  ASSERT_TRUE(floppy.device);
  EXPECT_EQ(floppy.device->GetSectorCount(), 2880u);
}

TEST(SharesDiskSpace, ComparesMountPointsThenExtentsOnTheSameDisk) {
  QM_FIXTURE(fixture, "part_sysfs");
  SysfsView system(TreePaths(fixture));
  DiskList disks;
  EnumerateDisks(disks, system);
  std::vector<DeviceRecord> devices;
  EnumerateDevices(disks, devices, system);
  ASSERT_GE(devices.size(), 4u);
  const DeviceRecord& card = devices[1];
  ASSERT_EQ(card.mountPoint, "/media/user/CARD");
  const DeviceRecord& loop = devices[5];
  // The card shares space with its own mount point. It shares none with "/", which lives on
  // another disk.
  EXPECT_TRUE(SharesDiskSpace(card, "/media/user/CARD", devices));
  EXPECT_FALSE(SharesDiskSpace(card, "/", devices));
  // An unmounted loop record matches no mount point, and neither does an empty target.
  EXPECT_FALSE(SharesDiskSpace(loop, "/", devices));
  EXPECT_FALSE(SharesDiskSpace(loop, "/mnt/elsewhere", devices));
  EXPECT_FALSE(SharesDiskSpace(loop, "", devices));

  // An unmounted record overlapping the target's extent on the same disk.
  DeviceRecord whole;
  // The extent [0, 65536) on the card's disk covers the card's partition [8192, 24576).
  whole.extents.push_back({0, 65536, card.extents[0].disk});
  EXPECT_TRUE(SharesDiskSpace(whole, "/media/user/CARD", devices));
  // Extents are half-open, so [0, 8192) stops just before sector 8192 and does not overlap.
  whole.extents[0] = {0, 8192, card.extents[0].disk};  // ends where the card's partition starts
  EXPECT_FALSE(SharesDiskSpace(whole, "/media/user/CARD", devices));
}

// Mounted records sort by mount point ("/" before "/media/d" before "/media/f"), giving 4, 2, 0.
// The unmounted ones follow in their original order, giving 1 and 3.
TEST(OrderDeviceList, MountedByMountPointThenTheOthersAsFound) {
  std::vector<DeviceRecord> devices(5);
  const char* mounts[] = {"/media/f", "", "/media/d", "", "/"};
  for (size_t i = 0; i < devices.size(); ++i) {
    devices[i].mountPoint = mounts[i];
    devices[i].description = std::to_string(i);
  }
  OrderDeviceList(devices);
  std::vector<std::string> order;
  for (const auto& d : devices) order.push_back(d.description);
  EXPECT_EQ(order, (std::vector<std::string>{"4", "2", "0", "1", "3"}));
}

namespace {

// A loop device over an image, detached however the test ends.
class LoopDevice {
public:
  // losetup attaches the image read-only at the first free loop node and prints that node. The
  // trailing newline is trimmed. On failure node_ stays empty, and the test skips.
  explicit LoopDevice(const std::string& image) {
    std::string out;
    if (qmtest::RunCommand("losetup -f --show -r '" + image + "' 2>/dev/null", &out) == 0) {
      while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
      node_ = out;
    }
  }
  // The loop device is detached only when one was attached.
  ~LoopDevice() {
    if (!node_.empty()) qmtest::RunCommand("losetup -d '" + node_ + "'");
  }
  // Copying is deleted so the loop device is detached exactly once.
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;
  const std::string& node() const { return node_; }

private:
  std::string node_;
};

}  // namespace

TEST(EnumerateDevices, RealSysfsListsALoopDeviceWithItsPartitions) {
  QM_FIXTURE(image, "part_mbr");
  LoopDevice loop(image);
  if (loop.node().empty()) GTEST_SKIP() << "no loop device could be attached (needs root and a free /dev/loopN)";
  // The default SysfsView is used here as the running system's own view.
  SysfsView system;
  DiskList disks;
  EnumerateDisks(disks, system);
  DiskList mine;
  for (auto& d : disks) {
    // Only the disk on this test's loop node is moved out. Other disks on the machine are ignored.
    if (d->GetPath() == loop.node()) mine.push_back(std::move(d));
  }
  ASSERT_EQ(mine.size(), 1u) << loop.node() << " was not listed";
  EXPECT_GE(mine[0]->GetDiskNumber(), 0);
  // Disk numbers must fall in [0, kMaxDisks).
  EXPECT_LT(mine[0]->GetDiskNumber(), kMaxDisks);
  EXPECT_EQ(mine[0]->GetBusType(), BUS_FILE_BACKED_VIRTUAL);
  std::vector<DeviceRecord> devices;
  EnumerateDevices(mine, devices, system);
  // The part_mbr image yields five records. The first is the exFAT "CARD" partition at sector
  // 2048.
  ASSERT_EQ(devices.size(), 5u);
  EXPECT_EQ(devices[0].extents[0].startSector, 2048u);
  EXPECT_EQ(devices[0].label, L"CARD");
  EXPECT_EQ(devices[0].fileSystemType, FS_EXFAT);
  EXPECT_EQ(devices[0].description, "part_mbr.img");
  EXPECT_EQ(devices[4].extents[0].startSector, 98304u);
}
