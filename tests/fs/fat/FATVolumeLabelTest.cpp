// Volume labels read from the root directory.
#include <gtest/gtest.h>

#include "FatBytes.h"
#include "MemoryDev.h"
#include "TestSupport.h"
#include "fs/fat/FATBootSector.h"
#include "fs/fat/FATVolumeLabel.h"
#include "storage/DiskDev.h"

TEST(FATVolumeLabel, ReadsTheLabelMkfsWrote) {
  struct Case {
    const char* fixture;
    uint64_t boot;
    const wchar_t* label;
  };
  // fat16_mbr's root begins with the deleted label OLDLABEL.
  const Case cases[] = {{"fat12_floppy", 0, L"FLOPPY"}, {"fat16_mbr", 2048, L"CARD16"}, {"fat32_card", 0, L"CARD32"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    QM_FIXTURE(image, c.fixture);
    CDiskDev disk(image);
    ASSERT_GT(disk.GetSectorCount(), c.boot);
    std::vector<uint8_t> sector(512);
    ASSERT_TRUE(disk.ReadSectors(sector.data(), c.boot, 1));
    const CFATBootSector boot{ByteSpan(sector.data(), sector.size())};
    ASSERT_TRUE(boot.IsFat());
    // The sentinel shows the label is overwritten on success.
    std::wstring label = L"unchanged";
    EXPECT_TRUE(ReadFatVolumeLabel(&disk, c.boot, boot, &label));
    EXPECT_EQ(label, c.label);
  }
}

namespace {

// A FAT32 volume in memory: one-sector clusters, FAT at sector 32 (8
// sectors), data from sector 48.
struct SmallFat32 {
  // 400 sectors: 32 reserved, two 8-sector FATs from sector 32, data from 48.
  qmtest::CMemoryDev dev{400};
  std::vector<uint8_t> bootBytes;
  SmallFat32() {
    BootParams b;
    b.type = FS_FAT32;
    b.sectorsPerCluster = 1;
    b.reserved = 32;
    b.totSec32 = 400;
    b.fatSz32 = 8;
    b.rootCluster = 2;
    bootBytes = MakeBootSector(b);
    std::memcpy(dev.Sector(0), bootBytes.data(), 512);
  }
  // FAT32 entries are 4 bytes, in the first FAT copy only.
  void Link(uint32_t cluster, uint32_t next) { Put32(dev.Sector(32) + cluster * 4, next); }
  // With one-sector clusters, cluster 2 is the first data sector, 48.
  uint8_t* Cluster(uint32_t c) { return dev.Sector(48 + c - 2); }
  void FillWithFiles(uint32_t cluster) {
    for (uint32_t i = 0; i < 16; ++i) {
      EntryParams p;
      // "F" and seven digits fill the 8-character base, "TXT" the extension; 16 such 32-byte
      // entries fill a 512-byte cluster.
      p.name11 = "F" + std::to_string(1000000 + i) + "TXT";
      p.cluster = 100 + i;
      std::memcpy(Cluster(cluster) + 32 * i, MakeEntry(p).data(), 32);
    }
  }
  bool Read(std::wstring* label) {
    const CFATBootSector boot{ByteSpan(bootBytes.data(), bootBytes.size())};
    return ReadFatVolumeLabel(&dev, 0, boot, label);
  }
};

}  // namespace

TEST(FATVolumeLabel, FollowsTheFat32RootChain) {
  SmallFat32 v;
  v.FillWithFiles(2);
  v.FillWithFiles(7);
  // The root chain is 2, 7, 9, end; the label sits in the third cluster after a deleted label, so
  // finding it means the chain was followed.
  v.Link(2, 7);
  v.Link(7, 9);
  v.Link(9, 0x0FFFFFFF);
  EntryParams deletedLabel;
  // 0xE5 marks a deleted entry; 0x08 is the volume-label attribute.
  deletedLabel.name11 = "\xE5" "LD        ";
  deletedLabel.attr = 0x08;
  deletedLabel.size = deletedLabel.cluster = 0;
  EntryParams label = deletedLabel;
  label.name11 = "CARD       ";
  std::memcpy(v.Cluster(9), MakeEntry(deletedLabel).data(), 32);
  std::memcpy(v.Cluster(9) + 32, MakeEntry(label).data(), 32);
  std::wstring text;
  EXPECT_TRUE(v.Read(&text));
  // The label's trailing spaces are trimmed.
  EXPECT_EQ(text, L"CARD");
}

TEST(FATVolumeLabel, EndsWithoutLabelOnALoopingRootChain) {
  SmallFat32 v;
  v.FillWithFiles(2);
  v.FillWithFiles(3);
  v.Link(2, 3);
  v.Link(3, 2);
  std::wstring text = L"unchanged";
  // A chain 2, 3, 2 with no label must still end, returning false and leaving the string as it
  // was.
  EXPECT_FALSE(v.Read(&text));
  EXPECT_EQ(text, L"unchanged");
}

TEST(FATVolumeLabel, AnInvalidEntryEndsThePiece) {
  SmallFat32 v;
  EntryParams bad;
  // '?' is not allowed in an 8.3 name, so reading stops there and the label after it is never
  // reached.
  bad.name11 = "BAD?    TXT";
  EntryParams label;
  label.name11 = "LATE       ";
  label.attr = 0x08;
  label.size = label.cluster = 0;
  std::memcpy(v.Cluster(2), MakeEntry(bad).data(), 32);
  std::memcpy(v.Cluster(2) + 32, MakeEntry(label).data(), 32);
  v.Link(2, 0x0FFFFFFF);
  std::wstring text;
  EXPECT_FALSE(v.Read(&text));
}
