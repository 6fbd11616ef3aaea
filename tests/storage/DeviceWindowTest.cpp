#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "FaultInjectingDev.h"
#include "PatternDev.h"
#include "TestSupport.h"
#include "storage/PartitionDevice.h"
#include "storage/VolumeDev.h"

using qmtest::CFaultInjectingDev;
using qmtest::CPatternDev;

TEST(PartitionDevice, ReadsOnlyWhollyInsideTheWindow) {
  CPatternDev disk(10000);
  CFaultInjectingDev parent(&disk);
  CPartitionDevice window(&parent, 2048, 100);
  EXPECT_EQ(window.GetDeviceType(), DEVICE_PARTITION);
  EXPECT_EQ(window.GetSectorCount(), 100u);
  EXPECT_EQ(window.GetStartSector(), 2048u);
  EXPECT_EQ(window.GetParent(), &parent);

  std::vector<uint8_t> buf(8 * 512, 0xCC);
  ASSERT_TRUE(window.ReadSectors(buf.data(), 0, 1));
  EXPECT_EQ(CPatternDev::FirstMismatch(buf.data(), 2048, 1), 1u);
  ASSERT_TRUE(window.ReadSectors(buf.data(), 92, 8));
  EXPECT_EQ(CPatternDev::FirstMismatch(buf.data(), 2140, 8), 8u);

  const size_t readsBefore = parent.ReadCount();
  std::fill(buf.begin(), buf.end(), 0xCC);
  struct Case { uint64_t s, n; } outside[] = {{93, 8}, {99, 2}, {100, 1}, {5000, 1}, {1, UINT64_MAX}, {UINT64_MAX, 1}};
  for (const Case& c : outside) EXPECT_FALSE(window.ReadSectors(buf.data(), c.s, c.n)) << c.s << "+" << c.n;
  EXPECT_EQ(parent.ReadCount(), readsBefore);  // nothing was read
  EXPECT_EQ(buf[0], 0xCC);
}

TEST(PartitionDevice, OverrideDeviceIsReadInsteadOfTheParentWithUnchangedSectors) {
  CPatternDev disk(10000);
  CFaultInjectingDev parent(&disk);
  CPartitionDevice window(&parent, 2048, 100);
  auto decrypted = std::make_unique<CPatternDev>(500, DEVICE_VOLUME);
  IStorageDev* overrideDevice = decrypted.get();
  window.SetOverrideDevice(std::move(decrypted));
  EXPECT_EQ(window.GetOverrideDevice(), overrideDevice);
  window.SetOverrideDevice(std::make_unique<CPatternDev>(7));  // only once
  EXPECT_EQ(window.GetOverrideDevice(), overrideDevice);

  EXPECT_EQ(window.GetSectorCount(), 500u);
  std::vector<uint8_t> buf(512);
  ASSERT_TRUE(window.ReadSectors(buf.data(), 3, 1));
  EXPECT_EQ(CPatternDev::FirstMismatch(buf.data(), 3, 1), 1u);     // sector 3 of the override
  ASSERT_TRUE(window.ReadSectors(buf.data(), 300, 1));             // beyond the window's own length
  EXPECT_EQ(CPatternDev::FirstMismatch(buf.data(), 300, 1), 1u);
  EXPECT_EQ(parent.ReadCount(), 0u);
}

TEST(VolumeDev, OpenEndedWindowShiftsSectorsAndFollowsTheParentsEnd) {
  CPatternDev disk(10000);
  CVolumeDev volume(&disk, 9000);
  EXPECT_EQ(volume.GetDeviceType(), DEVICE_VOLUME);
  EXPECT_EQ(volume.GetSectorCount(), 1000u);
  std::vector<uint8_t> buf(4 * 512, 0xCC);
  ASSERT_TRUE(volume.ReadSectors(buf.data(), 998, 4));  // cut at the parent's end
  EXPECT_EQ(CPatternDev::FirstMismatch(buf.data(), 9998, 2), 2u);
  EXPECT_EQ(buf[2 * 512], 0xCC);
  EXPECT_FALSE(volume.ReadSectors(buf.data(), 1000, 1));
  EXPECT_FALSE(volume.ReadSectors(buf.data(), UINT64_MAX - 100, 1));

  CVolumeDev beyond(&disk, 20000);
  EXPECT_EQ(beyond.GetSectorCount(), 0u);
}

TEST(FaultInjectingDev, FailsReadsTouchingBadSectorsOnly) {
  CPatternDev disk(1000);
  CFaultInjectingDev dev(&disk);
  dev.FailSectors(100, 10);
  std::vector<uint8_t> buf(20 * 512);
  EXPECT_TRUE(dev.ReadSectors(buf.data(), 90, 10));
  EXPECT_FALSE(dev.ReadSectors(buf.data(), 95, 10));
  EXPECT_FALSE(dev.ReadSectors(buf.data(), 109, 1));
  EXPECT_TRUE(dev.ReadSectors(buf.data(), 110, 20));
  EXPECT_EQ(CPatternDev::FirstMismatch(buf.data(), 110, 20), 20u);
  EXPECT_EQ(dev.ReadsTouching(100, 10), 2u);
  dev.ClearFaults();
  EXPECT_TRUE(dev.ReadSectors(buf.data(), 100, 10));
  ASSERT_EQ(dev.ReadCount(), 5u);
  EXPECT_FALSE(dev.Reads()[1].ok);
}
