#include <gtest/gtest.h>

#include <vector>

#include "TestSupport.h"
#include "storage/DiskDev.h"
#include "storage/PartitionDevice.h"

TEST(DiskDev, ReadsImageSectorsAndStopsAtTheEnd) {
  QM_FIXTURE(image, "fat32_small");
  std::string before = qmtest::Sha256OfFile(image);
  CDiskDev disk(image);
  ASSERT_TRUE(disk.IsOpen());
  uint64_t n = disk.GetSectorCount();
  EXPECT_EQ(n, 300ull * 1024 * 1024 / 512);
  std::vector<uint8_t> buf(4 * 512);
  ASSERT_TRUE(disk.ReadSectors(buf.data(), 0, 1));
  EXPECT_EQ(buf[510], 0x55);
  EXPECT_EQ(buf[511], 0xAA);
  EXPECT_TRUE(disk.ReadSectors(buf.data(), n - 2, 4));   // runs past the end: shortened
  EXPECT_FALSE(disk.ReadSectors(buf.data(), n, 1));      // at the end
  CPartitionDevice window(&disk, 10, 5);
  EXPECT_TRUE(window.ReadSectors(buf.data(), 1, 4));
  EXPECT_FALSE(window.ReadSectors(buf.data(), 2, 4));    // one sector past the window
  EXPECT_EQ(qmtest::Sha256OfFile(image), before);
}
