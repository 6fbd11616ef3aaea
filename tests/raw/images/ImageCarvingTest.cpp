#include <gtest/gtest.h>

#include "../CarveHelper.h"
#include "TestSupport.h"
#include "fs/ScanOptions.h"
#include "storage/DiskDev.h"

// Every real file laid into the image is found at its sector, typed, and
// sized to its exact length: its bytes read back equal the original.
TEST(ImageCarving, EveryFormatIsFoundAtItsSectorWithItsExactContent) {
  QM_FIXTURE(image, "raw_images");
  auto dir = qmtest::FixtureDir(image);
  auto manifest = ReadManifest((dir / "manifest.txt").string());
  ASSERT_EQ(manifest.size(), 11u);

  CDiskDev device(image);
  ASSERT_GT(device.GetSectorCount(), 0u);
  Carving carving;
  ASSERT_TRUE(carving.Run(&device));

  size_t shown = 0;
  for (const auto& [sector, info] : carving.set.Records()) {
    if (info->size != 0 && GetScanOptions().IsRawTypeSelected(info->fileType)) ++shown;
  }
  EXPECT_EQ(shown, manifest.size()) << "files shown besides the ones laid in";

  for (const ManifestLine& m : manifest) {
    SCOPED_TRACE(m.name);
    const CRawFileInfo* info = carving.set.Find(m.startSector);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->fileType, m.type);
    EXPECT_EQ(info->size, static_cast<uint64_t>(m.size));
    EXPECT_TRUE(CarvedBytes(&device, *info) == qmtest::ReadFileBytes((dir / "files" / m.name).string()));
  }
  EXPECT_EQ(carving.statistics.counters[STAT_FILES_IDENTIFIED], carving.set.Size());
  EXPECT_EQ(carving.statistics.counters[STAT_TOTAL_FILES], carving.set.Size());
}
