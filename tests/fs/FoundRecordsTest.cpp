/*
 * Checks the starting values of searched-partition records of each kind, and of file records. The
 * checks cover the kind tags, an unknown file system, an evidence score of 1, NTFS sizes and
 * sectors starting as all ones, and that a time kept as 0 is still flagged valid.
 */
#include <gtest/gtest.h>

#include "fs/FileProperties.h"
#include "fs/FileTime.h"
#include "fs/SearchedPartitionInfo.h"

TEST(SearchedPartitionInfo, NewRecordsStartAsDocumented) {
  CSearchedPartitionInfo plain;
  CFATSearchedPartitionInfo fat;
  CSearchedNTFSPartitionInfo ntfs;
  EXPECT_EQ(plain.GetPartitionKind(), PARTITION_PLAIN);
  EXPECT_EQ(fat.GetPartitionKind(), PARTITION_FAT);
  EXPECT_EQ(ntfs.GetPartitionKind(), PARTITION_NTFS);
  // All three kinds are read through the base pointer, so the shared fields must start the same in
  // each.
  for (const CSearchedPartitionInfo* p : {static_cast<const CSearchedPartitionInfo*>(&plain),
                                          static_cast<const CSearchedPartitionInfo*>(&fat),
                                          static_cast<const CSearchedPartitionInfo*>(&ntfs)}) {
    EXPECT_EQ(p->fileSystemType, FS_UNKNOWN);
    EXPECT_EQ(p->evidenceScore, 1);
    EXPECT_EQ(p->score, 0.0);
    EXPECT_EQ(p->selected, 0);
  }
  EXPECT_TRUE(fat.volumeLabel.empty());
  EXPECT_EQ(ntfs.recordSectors, 2);
  EXPECT_EQ(ntfs.evidenceFlags, 0u);
  for (uint64_t v : {ntfs.clusterCount, ntfs.logFileSectors, ntfs.attrDefSectors, ntfs.upCaseSectors,
                     ntfs.mftRecordSector, ntfs.logFileRecordSector, ntfs.attrDefRecordSector,
                     ntfs.upCaseRecordSector, ntfs.bitmapSectors})
    EXPECT_EQ(v, ~0ull);
}

TEST(FileProperties, UnconvertibleTimeIsZeroButStillValid) {
  CCommonFileProperties r;
  r.SetName(L"IMG_0001.JPG");
  // There is no 30 February, so the calendar gives 0 and that 0 is stored, but the valid bit for
  // creation time is still set.
  r.SetCreationTime(FileTimeFromCalendar(2023, 2, 30, 10, 0, 0));
  EXPECT_EQ(r.GetCreationTime(), 0u);
  EXPECT_NE(r.GetValidFields() & VALID_CREATION_TIME, 0u);
  EXPECT_EQ(r.GetValidFields(), 0xFFu);
  // The length counts the 12 characters of the name without a terminator.
  EXPECT_EQ(r.GetNameLength(), 12);
  EXPECT_EQ(r.GetCheckState(), CHECK_NONE);
  EXPECT_EQ(r.GetMark(), 0);
  EXPECT_EQ(r.GetDataRunList(), nullptr);

  CMyFileProperties top;
  top.SetName(std::wstring(300, L'x'));
  // 300 characters are cut to 259, leaving room for the terminator in 260.
  EXPECT_EQ(top.GetNameLength(), 259);  // held inline with its terminator
  EXPECT_EQ(top.GetDataRunList(), nullptr);
  top.SetMark(7);
  EXPECT_EQ(top.GetMark(), 7);
}
