/*
 * Tests MountTable: parsing mountinfo-format text into entries, finding the mount point for a
 * device's major:minor numbers, and finding the mount whose point contains an absolute path. Load
 * on a missing file gives an empty table.
 */
#include <gtest/gtest.h>

#include "storage/MountInfo.h"

TEST(MountTable, ParsesMountinfoLines) {
  const MountTable t = MountTable::Parse(
      "21 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "42 21 8:17 /DCIM /home/user/photos rw,relatime shared:40 master:2 - exfat /dev/sdb1 rw\n"
      "40 21 8:17 / /media/user/CARD rw,nosuid - exfat /dev/sdb1 rw\n"
      "41 21 179:1 / /media/user/SD\\040CARD\\134x rw - vfat /dev/mmcblk0p1 rw\n"
      "garbage line\n"
      "43 21 x:1 / /bad rw - vfat /dev/bad rw\n");
  // The garbage line and the line with a non-numeric major are dropped, leaving 4 of 6 entries.
  ASSERT_EQ(t.Entries().size(), 4u);
  EXPECT_EQ(t.Entries()[1].root, "/DCIM");
  EXPECT_EQ(t.Entries()[1].fileSystem, "exfat");
  EXPECT_EQ(t.Entries()[1].source, "/dev/sdb1");
  // The whole file system's mount wins over a bound folder of it.
  EXPECT_EQ(t.MountPointOf(8, 17), "/media/user/CARD");
  // The octal escapes \040 and \134 are decoded to a space and a backslash.
  EXPECT_EQ(t.MountPointOf(179, 1), "/media/user/SD CARD\\x");
  // A device with no entry gives an empty string.
  EXPECT_EQ(t.MountPointOf(8, 2), "");
}

TEST(MountTable, FindsTheMountHoldingAPath) {
  const MountTable t = MountTable::Parse(
      "21 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "40 21 8:17 / /media/user/CARD rw - exfat /dev/sdb1 rw\n");
  struct Case {
    const char* path;
    const char* mountPoint;
  };
  const Case cases[] = {
      {"/media/user/CARD", "/media/user/CARD"},
      {"/media/user/CARD/DCIM/100CANON", "/media/user/CARD"},
      {"/media/user/CARDS/x", "/"},
      {"/home/user", "/"},
  };
  for (const Case& c : cases) {
    const MountEntry* e = t.MountContaining(c.path);
    ASSERT_TRUE(e) << c.path;
    EXPECT_EQ(e->mountPoint, c.mountPoint) << c.path;
  }
  // A relative path matches no mount.
  EXPECT_EQ(t.MountContaining("relative/path"), nullptr);
  EXPECT_TRUE(MountTable::Load("/nonexistent/mountinfo").Entries().empty());
}
