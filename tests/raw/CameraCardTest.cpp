/*
 * Carves a FAT32 camera-card image with the signature engine and compares the carved JPEG records
 * with the original photos byte for byte. It then checks the first folder and file that
 * BuildRawFolder builds from that carving.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "CarveHelper.h"
#include "TestSupport.h"
#include "fs/FileNode.h"
#include "raw/RawFolderBuilder.h"
#include "storage/DiskDev.h"

// A FAT32 card written by mtools, as a camera leaves it: carving alone
// finds every photo, deleted ones included, with its exact bytes.
TEST(CameraCard, CarvingFindsEveryJpegWithItsExactContent) {
  QM_FIXTURE(image, "raw_camera_card");
  CDiskDev device(image);
  ASSERT_GT(device.GetSectorCount(), 0u);
  Carving carving;
  ASSERT_TRUE(carving.Run(&device));

  // Keyed by full file content, so erasing a carved file's bytes removes exactly the photo it
  // matches. Names left over were not recovered.
  std::map<std::vector<uint8_t>, std::string> originals;
  for (const auto& entry : std::filesystem::directory_iterator(qmtest::FixtureDir(image) / "photos")) {
    originals[qmtest::ReadFileBytes(entry.path().string())] = entry.path().filename().string();
  }
  ASSERT_EQ(originals.size(), 14u);

  size_t jpegs = 0;
  for (const auto& [sector, info] : carving.set.Records()) {
    // Code 32 is JPEG in the file-type table. Records of size 0 have no content to compare.
    if (info->fileType != 32 || info->size == 0) continue;
    ++jpegs;
    // CarvedBytes returns empty on a failed read, which matches no photo and erases nothing.
    originals.erase(CarvedBytes(&device, *info));
  }
  for (const auto& [bytes, name] : originals) ADD_FAILURE() << name << " was not carved with its exact content";
  EXPECT_EQ(jpegs, 14u);

  std::unique_ptr<CFileSystemNode> raw(BuildRawFolder(&device, &carving.iterator, nullptr, nullptr, false));
  ASSERT_NE(raw, nullptr);
  const CFileNode* folder = raw->GetFirstChild();
  ASSERT_NE(folder, nullptr);
  EXPECT_STREQ(folder->GetName(), L"JPEG Graphics file(.jpg.jpeg)");
  EXPECT_STREQ(folder->GetFirstChild()->GetName(), L"FILE014.JPG");
}
