/*
 * Runs AnalysePartitionTable against fixture images: cards with no table, an MBR with an extended
 * chain, a GPT, and sparse copies patched to damage entries or loop the chain. Analyse opens an
 * image through CDiskDev, runs the analysis and flattens each record to start, length, file-system
 * type and label. It also checks that each record's device window matches the record. An ImageCopy
 * gets its patches before Analyse reads its path.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <vector>

#include "TestSupport.h"
#include "partition/PartitionTableAnalyze.h"
#include "storage/DiskDev.h"

namespace {

// A sparse copy of a fixture image that a case may patch.
class ImageCopy {
public:
  // The copy lives in its own temporary directory, so each ImageCopy starts from the unpatched
  // fixture. --sparse=always keeps the image's zero ranges as holes.
  explicit ImageCopy(const std::string& image) : path_(dir_.str() + "/disk.img") {
    qmtest::RunCommand("cp --sparse=always '" + image + "' '" + path_ + "'");
  }
  void Patch(uint64_t offset, std::vector<uint8_t> bytes) {
    // Opened for both reading and writing, so the file is changed in place instead of truncated.
    std::fstream f(path_, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(offset));
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  void PatchLe32(uint64_t offset, uint32_t v) {
    // Writes the value little-endian, as MBR and GPT fields are stored: 6144 becomes 00 18 00 00.
    Patch(offset, {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
  }
  // Entry i (0..3) of the table in `sector`.
  static uint64_t EntryOffset(uint64_t sector, int i) { return sector * 512 + 446 + 16 * i; }
  const std::string& path() const { return path_; }

private:
  qmtest::TempDir dir_;
  std::string path_;
};

struct Part {
  uint64_t start;
  uint64_t length;
  int type;
  std::wstring label;
};

// `returned`, when given, receives AnalysePartitionTable's own return value, which the card test
// compares with the number of records.
std::vector<Part> Analyse(const std::string& path, int* returned = nullptr) {
  CDiskDev disk(path);
  // A zero sector count fails the case here, before any analysis runs.
  EXPECT_GT(disk.GetSectorCount(), 0u);
  std::vector<PartitionRecord> records;
  int n = AnalysePartitionTable(&disk, records);
  if (returned) *returned = n;
  std::vector<Part> parts;
  for (PartitionRecord& r : records) {
    // A record without a device window fails the case and is left out of the returned parts.
    EXPECT_TRUE(r.device);
    if (!r.device) continue;
    // A window must start and span exactly where its record says, so reads through r.device stay
    // inside the partition.
    EXPECT_EQ(r.device->GetStartSector(), r.startSector);
    EXPECT_EQ(r.device->GetSectorCount(), r.length);
    parts.push_back({r.startSector, r.length, r.fileSystemType, r.label});
  }
  return parts;
}

// 64 * 2048 = 131072, used as the part_mbr disk's sector count by the cases that cut or drop
// entries at the end.
constexpr uint64_t kMbrDiskSectors = 64 * 2048;
// Sectors of the first and second extended boot records. Each one's logical partition begins 2048
// sectors after it, at 92160 and 98304.
constexpr uint64_t kEbr1 = 90112;
constexpr uint64_t kEbr2 = 96256;

}  // namespace

TEST(AnalysePartitionTable, CardWithoutTableGivesOneRecordCoveringItsFileSystem) {
  QM_FIXTURE(image, "exfat_card");
  int n = 0;
  auto parts = Analyse(image, &n);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(parts[0].start, 0u);
  // 16384 sectors, the exFAT volume's own size.
  EXPECT_EQ(parts[0].length, 16384u);
  EXPECT_EQ(parts[0].type, FS_EXFAT);
  EXPECT_EQ(parts[0].label, L"CARD");
}

TEST(AnalysePartitionTable, Fat32CardWithoutTableGivesOneRecord) {
  QM_FIXTURE(image, "fat32_small");
  auto parts = Analyse(image);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].start, 0u);
  // mkfs.fat leaves the last few sectors of the card out of the volume.
  std::vector<uint8_t> boot(512);
  std::ifstream(image, std::ios::binary).read(reinterpret_cast<char*>(boot.data()), 512);
  // Bytes 32 to 35 of the FAT boot sector hold the 32-bit total sector count, read little-endian
  // here. The record's length must equal this count.
  const uint32_t totalSectors = boot[32] | boot[33] << 8 | boot[34] << 16 | uint32_t{boot[35]} << 24;
  EXPECT_LT(totalSectors, 300u * 2048);
  EXPECT_EQ(parts[0].length, totalSectors);
  EXPECT_EQ(parts[0].type, FS_FAT32);
  EXPECT_EQ(parts[0].label, L"CARD");
}

TEST(AnalysePartitionTable, MbrWithExtendedChainListsPartitionsInTableOrder) {
  QM_FIXTURE(image, "part_mbr");
  auto parts = Analyse(image);
  ASSERT_EQ(parts.size(), 5u);
  // The entry is larger than the exFAT volume in it: the volume's size wins.
  EXPECT_EQ(parts[0].start, 2048u);
  EXPECT_EQ(parts[0].length, 16384u);
  EXPECT_EQ(parts[0].type, FS_EXFAT);
  EXPECT_EQ(parts[0].label, L"CARD");
  // Likewise for NTFS, whose size leaves out the backup boot sector.
  EXPECT_EQ(parts[1].start, 34816u);
  EXPECT_EQ(parts[1].length, 32767u);
  EXPECT_EQ(parts[1].type, FS_NTFS);
  EXPECT_EQ(parts[1].label, L"NTFSVOL");
  // The third primary entry holds no recognised file system, so it keeps the entry's own 4096
  // sectors and FS_UNKNOWN.
  EXPECT_EQ(parts[2].start, 86016u);
  EXPECT_EQ(parts[2].length, 4096u);
  EXPECT_EQ(parts[2].type, FS_UNKNOWN);
  // Records 3 and 4 come from the extended chain, each 2048 sectors past its EBR.
  EXPECT_EQ(parts[3].start, 92160u);
  EXPECT_EQ(parts[3].length, 4096u);
  EXPECT_EQ(parts[3].type, FS_FAT12);
  EXPECT_EQ(parts[3].label, L"LOGICAL");
  EXPECT_EQ(parts[4].start, 98304u);
  EXPECT_EQ(parts[4].length, 4096u);
}

TEST(AnalysePartitionTable, WindowsReadTheirPartition) {
  QM_FIXTURE(image, "part_mbr");
  CDiskDev disk(image);
  // Called before the analysis, as Analyse also does, though its result is unused here.
  disk.GetSectorCount();
  std::vector<PartitionRecord> records;
  ASSERT_EQ(AnalysePartitionTable(&disk, records), 5);
  std::vector<uint8_t> viaWindow(512), viaDisk(512);
  // Sector 0 of the first window must equal disk sector 2048, where that partition starts.
  ASSERT_TRUE(records[0].device->ReadSectors(viaWindow.data(), 0, 1));
  ASSERT_TRUE(disk.ReadSectors(viaDisk.data(), 2048, 1));
  EXPECT_EQ(viaWindow, viaDisk);
  // 16384 is the window's length, so its first sector past the end is refused.
  EXPECT_FALSE(records[0].device->ReadSectors(viaWindow.data(), 16384, 1));
}

TEST(AnalysePartitionTable, DamagedOrOddMbrEntries) {
  QM_FIXTURE(image, "part_mbr");
  struct Case {
    const char* name;
    std::function<void(ImageCopy&)> patch;
    std::function<void(const std::vector<Part>&)> check;
  };
  const Case cases[] = {
      {"count 0 reaches to the end of the disk",
       [](ImageCopy& c) { c.PatchLe32(ImageCopy::EntryOffset(0, 2) + 12, 0); },
       [](const std::vector<Part>& p) {
         ASSERT_EQ(p.size(), 5u);
         // With count 0 in the third primary entry, the length becomes 131072 - 86016 = 45056
         // sectors, the rest of the disk.
         EXPECT_EQ(p[2].length, kMbrDiskSectors - 86016);
       }},
      {"entry past the end is cut at the end",
       [](ImageCopy& c) { c.PatchLe32(ImageCopy::EntryOffset(0, 2) + 12, 0x10000000); },
       [](const std::vector<Part>& p) {
         // 0x10000000 sectors run far past the disk and are cut to the same 45056.
         ASSERT_EQ(p.size(), 5u);
         EXPECT_EQ(p[2].length, kMbrDiskSectors - 86016);
       }},
      {"entry starting beyond the end is dropped",
       [](ImageCopy& c) { c.PatchLe32(ImageCopy::EntryOffset(0, 2) + 8, kMbrDiskSectors); },
       [](const std::vector<Part>& p) { EXPECT_EQ(p.size(), 4u); }},
      {"a 0x42 entry marks a dynamic disk: nothing here",
       [](ImageCopy& c) { c.Patch(ImageCopy::EntryOffset(0, 2) + 4, {0x42}); },
       [](const std::vector<Part>& p) { EXPECT_TRUE(p.empty()); }},
      {"invalid boot indicator: the MBR is not read",
       [](ImageCopy& c) { c.Patch(ImageCopy::EntryOffset(0, 1), {0x01}); },
       [](const std::vector<Part>& p) { EXPECT_TRUE(p.empty()); }},
      {"chain leading back to the first EBR stops",
       [](ImageCopy& c) { c.PatchLe32(ImageCopy::EntryOffset(kEbr2, 1) + 8, 0); c.Patch(ImageCopy::EntryOffset(kEbr2, 1) + 4, {0x05}); c.PatchLe32(ImageCopy::EntryOffset(kEbr2, 1) + 12, 6144); },
       [](const std::vector<Part>& p) {
         // EBR 2's link now has start 0 and type 0x05, pointing back at EBR 1. The chain is not
         // walked again, so the five records stay, with no repeats.
         ASSERT_EQ(p.size(), 5u);
         EXPECT_EQ(p[4].start, 98304u);
       }},
      {"chain looping through EBRs without logical partitions stops",
       [](ImageCopy& c) {
         // EBR 1 keeps only its link to EBR 2; EBR 2 links back to EBR 1.
         c.Patch(ImageCopy::EntryOffset(kEbr1, 0), std::vector<uint8_t>(16, 0));
         // EBR 2's own logical entry is wiped as well, so neither EBR holds a partition and only
         // the links remain.
         c.Patch(ImageCopy::EntryOffset(kEbr2, 0), std::vector<uint8_t>(16, 0));
         // The link is retyped 0x0F with start 0 and 6144 sectors, leading back to EBR 1. Only the
         // three primary records survive.
         c.Patch(ImageCopy::EntryOffset(kEbr2, 1) + 4, {0x0F});
         c.PatchLe32(ImageCopy::EntryOffset(kEbr2, 1) + 8, 0);
         c.PatchLe32(ImageCopy::EntryOffset(kEbr2, 1) + 12, 6144);
       },
       [](const std::vector<Part>& p) { EXPECT_EQ(p.size(), 3u); }},
      {"EBR linking to itself stops",
       [](ImageCopy& c) { c.PatchLe32(ImageCopy::EntryOffset(kEbr1, 1) + 8, 0); },
       [](const std::vector<Part>& p) { EXPECT_EQ(p.size(), 4u); }},
  };
  // Each case patches a fresh copy, so no patch carries over to the next case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageCopy copy(image);
    c.patch(copy);
    c.check(Analyse(copy.path()));
  }
}

TEST(AnalysePartitionTable, GptEntriesOfKnownTypes) {
  QM_FIXTURE(image, "part_gpt");
  auto parts = Analyse(image);
  ASSERT_EQ(parts.size(), 2u);
  // The first entry starts at LBA 34, after the protective MBR, the header and 32 sectors of
  // entries. It holds no recognised file system.
  EXPECT_EQ(parts[0].start, 34u);
  EXPECT_EQ(parts[0].length, 2048u);
  EXPECT_EQ(parts[0].type, FS_UNKNOWN);
  EXPECT_EQ(parts[1].start, 4096u);
  EXPECT_EQ(parts[1].length, 16384u);
  EXPECT_EQ(parts[1].type, FS_EXFAT);
  EXPECT_EQ(parts[1].label, L"GPTCARD");
}

TEST(AnalysePartitionTable, GptEntryEndingBeforeItStartsIsSkipped) {
  QM_FIXTURE(image, "part_gpt");
  ImageCopy copy(image);
  // The entry array starts at LBA 2, and entry 0's ending LBA sits at offset 40. Only its low 32
  // bits are rewritten.
  const uint64_t entry0 = 2 * 512;
  copy.PatchLe32(entry0 + 40, 33);  // ending LBA 33 < starting LBA 34
  auto parts = Analyse(copy.path());
  // Only the broken entry is skipped; the rest of the table is still read.
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].start, 4096u);
}

TEST(AnalysePartitionTable, EntriesOfOtherTypesCountWhenTheirFirstSectorHoldsAVolume) {
  // The FAT32 volume behind a GPT entry of the "Linux filesystem" type and
  // behind an MBR entry of type 0x83: found like behind a Windows type.
  QM_FIXTURE(image, "gpt_linux_fat32");
  // Three images from one fixture directory, each placing the same FAT32 volume at sector 2048
  // under a different entry type.
  for (const char* name : {"gpt_linux_fat32.img", "mbr83.img", "gpt0700.img"}) {
    SCOPED_TRACE(name);
    auto parts = Analyse((qmtest::FixtureDir(image) / name).string());
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].start, 2048u);
    EXPECT_EQ(parts[0].type, FS_FAT32);
    EXPECT_EQ(parts[0].label, L"LINUXCARD");
  }
}
