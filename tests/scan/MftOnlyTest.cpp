// An NTFS volume whose boot sector and its copy are gone is known only from
// its master file table: the scan's partition list says "\t$MFT Only" for
// it, and for no volume that still has a boot sector.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "TestSupport.h"
#include "fs/FileNode.h"
#include "scan/BuildRootFileNode.h"
#include "storage/DiskDev.h"

namespace fs = std::filesystem;

namespace {

// The scan's found NTFS partitions of an image, whole disk, no table.
std::vector<FoundPartition> NtfsFound(const std::string& image) {
  CDiskDev disk(image);
  ScanReport report;
  std::unique_ptr<CFileSystemNode> root(BuildRootFileNode(&disk, nullptr, {}, ScanProgress{}, &report));
  std::vector<FoundPartition> found;
  std::copy_if(report.partitions.begin(), report.partitions.end(), std::back_inserter(found),
               [](const FoundPartition& p) { return p.fileSystemType == FS_NTFS; });
  return found;
}

void ZeroSector(const fs::path& image, uint64_t sector) {
  std::fstream f(image, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(sector * 512));
  const std::vector<char> zeros(512, 0);
  f.write(zeros.data(), 512);
}

}  // namespace

TEST(MftOnly, AVolumeWithoutItsBootSectorsIsListedAsKnownFromItsMasterFileTable) {
  QM_FIXTURE(image, "ntfs_healthy");
  qmtest::TempDir dir;
  const fs::path wiped = dir.path() / "wiped.img";
  fs::copy_file(image, wiped);
  const uint64_t sectors = fs::file_size(wiped) / 512;
  ZeroSector(wiped, 0);
  ZeroSector(wiped, sectors - 1);

  const std::vector<FoundPartition> healthy = NtfsFound(image);
  ASSERT_FALSE(healthy.empty());
  for (const FoundPartition& p : healthy) {
    EXPECT_FALSE(p.mftOnly);
    EXPECT_EQ(PartitionListSuffix(p), L"");
  }
  // With the copy at the end the volume still has a boot sector.
  const std::vector<FoundPartition> firstZeroed = NtfsFound((qmtest::FixtureDir(image) / "zeroed_boot.img").string());
  ASSERT_FALSE(firstZeroed.empty());
  EXPECT_FALSE(firstZeroed.front().mftOnly);

  const std::vector<FoundPartition> found = NtfsFound(wiped.string());
  const auto volume = std::find_if(found.begin(), found.end(), [](const FoundPartition& p) {
    return p.unitBaseSector == 0 && p.sectorsPerCluster == 8;
  });
  ASSERT_NE(volume, found.end());
  EXPECT_TRUE(volume->mftOnly);
  EXPECT_EQ(PartitionListSuffix(*volume), L"\t$MFT Only");
}
