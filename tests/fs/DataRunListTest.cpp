#include <gtest/gtest.h>

#include "fs/ClusterUseBitMap.h"
#include "fs/DataRunList.h"
#include "fs/FileSystemTypes.h"

TEST(DataRunList, MergesOnlyAdjacentNonSparseRuns) {
  CFATDataRunList list;
  EXPECT_EQ(list.First(), nullptr);
  EXPECT_TRUE(list.AtEnd());

  list.AddRun(10, 2);
  list.AddRun(12, 3);             // continues: merged
  list.AddRun(16, 1);             // one-cluster gap: kept apart
  list.AddRun(kSparseRunStart, 4);
  list.AddRun(0, 1);              // never merged into the sparse run
  ASSERT_EQ(list.RunCount(), 4u);
  const DataRun* r = list.First();
  EXPECT_EQ(r->start, 10u);
  EXPECT_EQ(r->count, 5u);
  r = list.Next();
  EXPECT_EQ(r->start, 16u);
  r = list.Next();
  EXPECT_EQ(r->start, kSparseRunStart);
  r = list.Next();
  EXPECT_EQ(r->start, 0u);
  EXPECT_FALSE(list.AtEnd());
  EXPECT_EQ(list.Next(), nullptr);
  EXPECT_TRUE(list.AtEnd());
}

TEST(DataRunList, DamagedRunsAreNeverMergedIntoOthers) {
  CNoneResidentNTFSDataRunList list;
  list.AddRun(100, 5);
  list.AddRun(kSparseRunStart, 3);              // a sparse run after a real one stays apart
  ASSERT_EQ(list.RunCount(), 2u);

  CNoneResidentNTFSDataRunList wrap;
  wrap.AddRun(10, UINT64_MAX - 5);              // ends past 2^64
  wrap.AddRun(4, 1);                            // where the wrapped sum lands
  EXPECT_EQ(wrap.RunCount(), 2u);

  CNoneResidentNTFSDataRunList negative;
  negative.AddRun(1ull << 63, 1);               // a start that is not a cluster
  negative.AddRun((1ull << 63) + 1, 1);
  EXPECT_EQ(negative.RunCount(), 2u);

  CResidentNTFSDataRunList resident(123456, 0x98);
  EXPECT_TRUE(resident.IsResident());
  EXPECT_EQ(resident.GetResidentData(), 0x98);
  ASSERT_NE(resident.First(), nullptr);
  EXPECT_EQ(resident.First()->start, 123456u);
  EXPECT_EQ(resident.First()->count, 1u);
  CFATDataRunList fat;
  EXPECT_FALSE(fat.IsResident());
  EXPECT_EQ(fat.GetResidentData(), 0);
}

TEST(ClusterUseBitMap, UnknownSpaceCountsAsUsed) {
  // 10 clusters of 4 sectors from sector 100.
  CClusterUseBitMap map(100, 10, 4);
  map.MarkCluster(9);
  EXPECT_TRUE(map.IsClusterUsed(99));           // before the unit base
  EXPECT_FALSE(map.IsClusterUsed(100));
  EXPECT_TRUE(map.IsClusterUsed(136));          // first sector of the last cluster, marked
  EXPECT_TRUE(map.IsClusterUsed(140));          // one cluster past the end
}

TEST(FileSystemTypes, NamesAndPartitionTypes) {
  EXPECT_STREQ(FileSystemName(FS_EXFAT), L"exFAT");
  EXPECT_STREQ(FileSystemName(5), L"UNKNOWN");
  struct Case { uint8_t type; int fs; } cases[] = {
      {0x01, FS_FAT12}, {0x11, FS_FAT12}, {0x06, FS_FAT16}, {0x1E, FS_FAT16}, {0x0C, FS_FAT32},
      {0x1B, FS_FAT32}, {0x07, FS_NTFS},  {0x17, FS_NTFS},  {0x83, FS_UNKNOWN}, {0x00, FS_UNKNOWN}};
  for (const auto& c : cases) EXPECT_EQ(FileSystemFromPartitionType(c.type), c.fs) << int(c.type);
}
