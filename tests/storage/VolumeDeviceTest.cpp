/*
 * Tests the read-only volume device, opened either from a path to a node or from a folder where a
 * block device is mounted. Opened by path it reports the node's size and can be given a fixed
 * sector count that reads ignore; opened by folder it needs that folder to be a mount point, and a
 * scoped read-only mount of a loop device makes one. A read that runs past the node's end gets
 * zeros for the rest, and a closed device reads nothing and reports a size of zero.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

#include "TestSupport.h"
#include "storage/ByteSpan.h"
#include "storage/VolumeDevice.h"

namespace {

// Mounts a device read-only and unmounts it when it goes.
class ScopedMount {
public:
  ScopedMount(const std::string& device, const std::string& folder) : folder_(folder) {
    std::string out;
    // ro,noload mounts read-only without replaying the journal, so the image is left as it was;
    // the command's output is kept for the skip message when mounting fails.
    mounted_ = qmtest::RunCommand("mount -o ro,noload '" + device + "' '" + folder + "' 2>&1", &out) == 0;
    if (!mounted_) error_ = out;
  }
  // Only a folder that was mounted is unmounted, so a failed mount leaves nothing to undo.
  ~ScopedMount() {
    if (mounted_) qmtest::RunCommand("umount '" + folder_ + "'");
  }
  bool ok() const { return mounted_; }
  const std::string& error() const { return error_; }

private:
  std::string folder_;
  std::string error_;
  bool mounted_ = false;
};

}  // namespace

TEST(VolumeDevice, PathOpensReadOnlyWithoutRangeCheckBeyondAFixedSize) {
  QM_FIXTURE(image, "fat32_small");
  // 300 MiB in 512-byte sectors is 614400 sectors.
  const uint64_t n = 300ull * 1024 * 1024 / 512;
  CVolumeDevice volume(image);
  ASSERT_TRUE(volume.IsOpen());
  EXPECT_EQ(volume.GetDeviceType(), DEVICE_VOLUME);
  EXPECT_EQ(volume.GetSectorCount(), n);
  EXPECT_EQ(volume.GetMediaType(), 12);
  EXPECT_EQ(volume.GetMountPoint(), "");

  std::vector<uint8_t> buf(4 * 512, 0xCC);
  ASSERT_TRUE(volume.ReadSectors(buf.data(), 0, 1));
  EXPECT_EQ(buf[510], 0x55);

  // A fixed count changes what GetSectorCount reports but not where reads stop, and a count of 0
  // goes back to the node's own size.
  volume.SetSectorCount(1000);
  EXPECT_EQ(volume.GetSectorCount(), 1000u);
  EXPECT_TRUE(volume.ReadSectors(buf.data(), 2000, 1));  // the fixed size does not bound reads
  volume.SetSectorCount(0);
  EXPECT_EQ(volume.GetSectorCount(), n);

  // The end of the node bounds them; what lies past it reads as zeros,
  // never as what the buffer held before.
  std::fill(buf.begin(), buf.end(), 0xCC);
  // Of the four sectors from n - 1 only the first exists; the other three are filled with zeros
  // and the read still succeeds, while a read starting at n or at UINT64_MAX fails.
  EXPECT_TRUE(volume.ReadSectors(buf.data(), n - 1, 4));
  EXPECT_EQ(std::count(buf.begin() + 512, buf.end(), 0), 3 * 512);
  EXPECT_FALSE(volume.ReadSectors(buf.data(), n, 1));
  EXPECT_FALSE(volume.ReadSectors(buf.data(), UINT64_MAX, 1));

  EXPECT_TRUE(volume.Close());
  EXPECT_FALSE(volume.IsOpen());
  EXPECT_FALSE(volume.ReadSectors(buf.data(), 0, 1));
  EXPECT_EQ(volume.GetSectorCount(), 0u);
  EXPECT_EQ(volume.GetMediaType(), 0);
  EXPECT_TRUE(volume.Open(image));
  EXPECT_TRUE(volume.ReadSectors(buf.data(), 0, 1));
  // The failed Open leaves the device closed, so reads from the earlier node no longer work.
  EXPECT_FALSE(volume.Open(image + ".missing"));  // the old node is closed first
  EXPECT_FALSE(volume.ReadSectors(buf.data(), 0, 1));
}

TEST(VolumeDevice, FolderWithoutABlockDeviceMountedThereStaysClosed) {
  qmtest::TempDir dir;
  // A plain folder, virtual file systems and a path that does not exist: none of them is where a
  // block device is mounted.
  for (const std::string& folder : {dir.str(), std::string("/proc"), std::string("/dev/shm"), dir.str() + "/none"}) {
    SCOPED_TRACE(folder);
    CVolumeDevice volume(VolumeMountPoint{folder});
    EXPECT_FALSE(volume.IsOpen());
    std::vector<uint8_t> buf(512);
    EXPECT_FALSE(volume.ReadSectors(buf.data(), 0, 1));
    EXPECT_EQ(volume.GetSectorCount(), 0u);
    EXPECT_EQ(volume.GetMediaType(), 0);
  }
}

TEST(VolumeDevice, MountPointOpensTheVolumeMountedThere) {
  QM_FIXTURE(image, "storage_ext4_volume");
  const std::string before = qmtest::Sha256OfFile(image);
  {
    QM_LOOP_DEVICE(loop, image);
    qmtest::TempDir folder;
    ScopedMount mount(loop.path(), folder.str());
    if (!mount.ok()) GTEST_SKIP() << "cannot mount ext4 here: " << mount.error();

    CVolumeDevice volume(VolumeMountPoint{folder.str()});
    ASSERT_TRUE(volume.IsOpen());
    EXPECT_EQ(volume.GetMountPoint(), folder.str());
    // The fixture is 8 MiB, 16384 sectors.
    EXPECT_EQ(volume.GetSectorCount(), 8u * 1024 * 1024 / 512);
    // The ext4 superblock: byte 1024, magic 0xEF53 at 56, label at 120.
    std::vector<uint8_t> sector(512);
    ASSERT_TRUE(volume.ReadSectors(sector.data(), 2, 1));
    ByteSpan sb(sector.data(), sector.size());
    EXPECT_EQ(sb.Le16At(56), 0xEF53);
    EXPECT_TRUE(sb.Equals(120, "QMVOL", 5));

    // A folder inside the volume is not where it is mounted.
    CVolumeDevice inner(VolumeMountPoint{folder.str() + "/lost+found"});
    EXPECT_FALSE(inner.IsOpen());
  }
  // The image's hash after unmounting matches the one taken before, so neither the mount nor the
  // reads changed it.
  EXPECT_EQ(qmtest::Sha256OfFile(image), before);
}
