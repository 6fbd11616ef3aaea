// Loading FAT copies, their structure and cross-link tests, and the rule
// that chooses between the first and the second copy.
#include <gtest/gtest.h>

#include <functional>

#include "FatBytes.h"
#include "MemoryDev.h"
#include "fs/fat/FATTable.h"
#include "fs/fat/TwoFATTable.h"

namespace {

// A FAT16 copy of 16 sectors (4096 entries) at sector 0 and a second one
// at sector 16, both beginning F8 FF FF FF.
struct TwoFat16 {
  // Two 16-sector copies, one after the other.
  qmtest::CMemoryDev dev{32};
  TwoFat16() {
    // Writes bytes F8 FF FF FF at the start of each copy, as the comment above says.
    for (int copy = 0; copy < 2; ++copy) Put32(dev.Sector(copy * 16), 0xFFFFFFF8);
  }
  // FAT16 entries are 2 bytes, so cluster 4095 is the last that fits in 16 sectors (8192 bytes).
  void Set(int copy, uint32_t cluster, uint16_t value) { Put16(dev.Sector(copy * 16) + cluster * 2, value); }
};

}  // namespace

TEST(FATTable, StructureAndCrossLinkTests) {
  struct Case {
    const char* what;
    std::function<void(TwoFat16&)> build;
    bool valid;
  };
  const Case cases[] = {
      {"empty table", [](TwoFat16&) {}, true},
      {"chain 3-4-5", [](TwoFat16& t) { t.Set(0, 3, 4); t.Set(0, 4, 5); t.Set(0, 5, 0xFFFF); }, true},
      {"chain stored back to front", [](TwoFat16& t) {
         // Chain 4095, 4094 down to 2, which ends it; a chain that runs backwards through the
         // table is still valid.
         for (uint32_t c = 4095; c > 2; --c) t.Set(0, c, static_cast<uint16_t>(c - 1));
         t.Set(0, 2, 0xFFFF);
       }, true},
      {"entry pointing past the table", [](TwoFat16& t) { t.Set(0, 3, 4096); }, false},
      {"entry value 1", [](TwoFat16& t) { t.Set(0, 3, 1); }, false},
      {"entry pointing at itself", [](TwoFat16& t) { t.Set(0, 3, 3); }, false},
      {"bad-cluster mark ends a chain", [](TwoFat16& t) { t.Set(0, 3, 0xFFF7); }, true},
      {"two chains joining (cross-link)", [](TwoFat16& t) { t.Set(0, 3, 10); t.Set(0, 4, 10); t.Set(0, 10, 0xFFFF); }, false},
      {"loop", [](TwoFat16& t) { t.Set(0, 5, 6); t.Set(0, 6, 7); t.Set(0, 7, 5); }, false},
      {"loop reached from a chain", [](TwoFat16& t) { t.Set(0, 3, 8); t.Set(0, 8, 9); t.Set(0, 9, 8); }, false},
      {"wrong first word", [](TwoFat16& t) { Put32(t.dev.Sector(0), 0xFFFFFFF0); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TwoFat16 t;
    c.build(t);
    CFAT16Table table(&t.dev, 0, 16);
    // Load succeeds in every case; the structure and cross-link tests show only in IsValid.
    ASSERT_TRUE(table.Load());
    EXPECT_EQ(table.GetEntryCount(), 4096u);
    EXPECT_EQ(table.IsValid(), c.valid);
  }
}

TEST(FATTable, LengthRangesAndFailedReads) {
  qmtest::CMemoryDev dev(300);
  // Accepted lengths: FAT12 up to 12 sectors, FAT16 from 12 to 256, FAT32 from 256, within the
  // device.
  EXPECT_FALSE(CFAT12Table(&dev, 0, 13).Load());
  EXPECT_TRUE(CFAT12Table(&dev, 0, 12).Load());
  EXPECT_FALSE(CFAT16Table(&dev, 0, 11).Load());
  EXPECT_FALSE(CFAT16Table(&dev, 0, 257).Load());
  EXPECT_FALSE(CFAT32Table(&dev, 0, 255).Load());
  EXPECT_TRUE(CFAT32Table(&dev, 0, 256).Load());
  // A copy starting at sector 300 of a 300-sector device cannot be read.
  EXPECT_FALSE(CFAT32Table(&dev, 300, 256).Load()) << "a copy beyond the device";
  CFAT16Table unread(&dev, 0, 5);
  EXPECT_FALSE(unread.IsValid());
  // A table never loaded is not valid and answers 0 for any cluster.
  EXPECT_EQ(unread.GetNextCluster(3), 0u);
  // FAT12 entries take 1.5 bytes: 9 sectors are 4608 bytes, giving 3072 entries.
  EXPECT_EQ(CFAT12Table(&dev, 0, 9).GetEntryCount(), 3072u);
}

TEST(FATTable, SecondCopyOnlyWhenTheFirstIsNotWantedOrNotSound) {
  // The copies differ at cluster 3, so each answer shows which one is used.
  TwoFat16 t;
  t.Set(0, 3, 0xFFFF);
  t.Set(1, 3, 4);
  t.Set(1, 4, 0xFFFF);
  // Both copies wanted: the first is used, and its 16-bit end mark 0xFFFF comes back as
  // 0xFFFFFFFF.
  EXPECT_EQ(CreateFatTables(&t.dev, 0, FS_FAT16, 16, true, true)->GetNextCluster(3), 0xFFFFFFFFu);
  EXPECT_EQ(CreateFatTables(&t.dev, 0, FS_FAT16, 16, false, true)->GetNextCluster(3), 4u);
  // With neither copy wanted, every lookup answers 0.
  EXPECT_EQ(CreateFatTables(&t.dev, 0, FS_FAT16, 16, false, false)->GetNextCluster(3), 0u);

  // A self-pointing entry makes the first copy fail, so it is dropped and the second answers even
  // though the first was wanted.
  t.Set(0, 7, 7);  // the first copy fails its structure test
  auto tables = CreateFatTables(&t.dev, 0, FS_FAT16, 16, true, true);
  EXPECT_EQ(tables->GetFirst(), nullptr);
  ASSERT_NE(tables->GetSecond(), nullptr);
  EXPECT_EQ(tables->GetNextCluster(3), 4u);
  // With the second copy not wanted and the first unsound, no copy is left to answer.
  EXPECT_EQ(CreateFatTables(&t.dev, 0, FS_FAT16, 16, true, false)->GetNextCluster(3), 0u);
}

TEST(FATTable, RecognisesTheFirstSectorOfEachType) {
  struct Case {
    std::vector<uint8_t> bytes;
    bool start;
  };
  const Case cases[] = {
      {{0xF8, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0F}, true},  // FAT32 as mkfs.fat writes it
      {{0xF8, 0xFF, 0xFF, 0x1F, 0x00, 0x00, 0x00, 0x00}, true},  // FAT12 pattern: xF FF FF
      {{0xF8, 0x00, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0F}, false},
      {{0xF8, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}, true},  // FAT16
      {{0xF0, 0xFF, 0xFF, 0x00, 0x03, 0x40, 0x00, 0x00}, true},  // FAT12 of a floppy
      {{0xF8, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x00, 0x00}, false},
      {{0xF8, 0xFF, 0xFF}, false},  // too short
  };
  // Only the first bytes of the span are tested; a three-byte span is always too short.
  for (const Case& c : cases) EXPECT_EQ(IsFatTableStart(ByteSpan(c.bytes.data(), c.bytes.size())), c.start);
}
