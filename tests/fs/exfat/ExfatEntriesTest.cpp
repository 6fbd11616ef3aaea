// Entry sets, timestamps, up-case tables and directory sectors made by
// hand where they must be malformed.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fs/FileTime.h"
#include "fs/exfat/ExFATCandidates.h"
#include "fs/exfat/ExfatDirectorySector.h"
#include "fs/exfat/ExfatFileEntry.h"
#include "fs/exfat/ExfatTime.h"
#include "fs/exfat/ExfatUpcaseTable.h"

using namespace qm::exfat;

namespace {

void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put64(std::vector<uint8_t>& b, size_t at, uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A file's entry set as exFAT writes it: file, stream, name entries;
// deleted sets have the in-use bit clear in every entry.
std::vector<uint8_t> EntrySet(const std::u16string& name, uint32_t cluster, uint64_t length, bool deleted = false,
                              uint16_t attributes = 0x20) {
  const size_t names = (name.size() + 14) / 15;
  std::vector<uint8_t> b((2 + names) * 32, 0);
  const uint8_t clear = deleted ? 0x80 : 0;
  b[0] = 0x85 & ~clear;
  b[1] = static_cast<uint8_t>(1 + names);
  Put16(b, 4, attributes);
  Put32(b, 12, (43u << 25) | (6u << 21) | (15u << 16) | (10u << 11) | (20u << 5) | 15u);  // 2023-06-15 10:20:30
  b[32] = 0xC0 & ~clear;
  b[33] = 0x03;
  b[35] = static_cast<uint8_t>(name.size());
  Put16(b, 36, ExfatUpcaseTable().NameHash(name));
  Put64(b, 40, length);
  Put32(b, 52, cluster);
  Put64(b, 56, length);
  for (size_t i = 0; i < name.size(); ++i) {
    b[64 + (i / 15) * 32] = 0xC1 & ~clear;
    Put16(b, 64 + (i / 15) * 32 + 2 + (i % 15) * 2, static_cast<uint16_t>(name[i]));
  }
  // The checksum of the set in use: deleting a file leaves it as it was.
  std::vector<uint8_t> inUse = b;
  for (size_t at = 0; at < inUse.size(); at += 32) inUse[at] |= 0x80;
  Put16(b, 2, ExfatSetChecksum(ByteSpan(inUse.data(), inUse.size())));
  return b;
}

void Reseal(std::vector<uint8_t>& set) {
  std::vector<uint8_t> inUse = set;
  if (!(set[0] & 0x80))
    for (size_t at = 0; at < inUse.size(); at += 32) inUse[at] |= 0x80;
  Put16(set, 2, ExfatSetChecksum(ByteSpan(inUse.data(), inUse.size())));
}

}  // namespace

TEST(ExfatEntries, EntrySetReadsWholeOrNotAtAll) {
  const std::u16string name = u"A rather long name of a file.jpg";  // three name entries
  const std::vector<uint8_t> good = EntrySet(name, 77, 123456);
  ExfatFileEntry e;
  ASSERT_EQ(ReadExfatFileEntry(ByteSpan(good.data(), good.size()), 0, &e), good.size());
  EXPECT_EQ(e.name, name);
  EXPECT_EQ(e.firstCluster, 77u);
  EXPECT_EQ(e.dataLength, 123456u);
  EXPECT_TRUE(e.NoFatChain());
  EXPECT_FALSE(e.deleted);
  EXPECT_EQ(FileTimeFromExfat(e.modified), FileTimeFromCalendar(2023, 6, 15, 10, 20, 30));

  std::vector<uint8_t> deleted = EntrySet(name, 77, 123456, true);
  ASSERT_EQ(ReadExfatFileEntry(ByteSpan(deleted.data(), deleted.size()), 0, &e), deleted.size());
  EXPECT_TRUE(e.deleted);

  struct Broken {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> change;
    bool reseal;
  };
  const Broken cases[] = {
      {"checksum", [](auto& b) { b[70] ^= 1; }, false},
      {"one entry in use in a deleted set", [](auto& b) { b[64] = 0xC1; }, true},
      {"stream entry missing", [](auto& b) { b[32] = 0xC1; }, true},
      {"fewer name entries than the name needs", [](auto& b) { b[1] = 2; }, true},
      {"name length zero", [](auto& b) { b[35] = 0; }, true},
      {"NUL inside the name", [](auto& b) { b[66] = 0; b[67] = 0; }, true},
      {"valid length beyond the data", [](auto& b) { Put64(b, 40, 999999); }, true},
      {"one secondary entry only", [](auto& b) { b[1] = 1; }, true},
      {"a primary entry inside the set", [](auto& b) { b[96] = 0x85; }, true},
  };
  for (const Broken& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> b = c.what == std::string("one entry in use in a deleted set") ? deleted : good;
    c.change(b);
    if (c.reseal) Reseal(b);
    EXPECT_EQ(ReadExfatFileEntry(ByteSpan(b.data(), b.size()), 0, &e), 0u);
  }
  // A set that runs past the end of what was read is not taken.
  EXPECT_EQ(ReadExfatFileEntry(ByteSpan(good.data(), good.size() - 32), 0, &e), 0u);
}

TEST(ExfatEntries, TimestampsTakeTheirTenMillisecondsAndUtcOffset) {
  const uint32_t packed = (43u << 25) | (6u << 21) | (15u << 16) | (10u << 11) | (20u << 5) | 15u;
  const uint64_t local = FileTimeFromCalendar(2023, 6, 15, 10, 20, 30);
  struct Case {
    uint8_t tenMs;
    uint8_t offset;
    uint64_t expected;
  };
  const uint64_t second = kFileTimeTicksPerSecond;
  const Case cases[] = {
      {0, 0x00, local},                                  // no offset: kept as local time
      {199, 0x00, local + 199 * second / 100},           // 1.99 s more
      {0, 0x80, local},                                  // UTC
      {0, 0x80 | 8, local - 2 * 3600 * second},          // UTC+2
      {50, 0x80 | 0x7C, local + 3600 * second + second / 2},  // UTC-1, 0.5 s
      {200, 0x80, 0},                                    // past 1.99 s
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileTimeFromExfat(ExfatTimestamp{packed, c.tenMs, c.offset}), c.expected)
        << int(c.tenMs) << " " << int(c.offset);
  }
  EXPECT_EQ(FileTimeFromExfat(ExfatTimestamp{(43u << 25) | (13u << 21) | (1u << 16), 0, 0}), 0u);  // month 13
}

TEST(ExfatEntries, UpcaseTableRunsAndNameHash) {
  // 'a'..'c' up-cased, the rest of the first 0x61 characters as they are.
  std::vector<uint8_t> table;
  for (uint16_t v : {uint16_t{0xFFFF}, uint16_t{0x61}, uint16_t{'A'}, uint16_t{'B'}, uint16_t{'C'}}) {
    table.push_back(static_cast<uint8_t>(v));
    table.push_back(static_cast<uint8_t>(v >> 8));
  }
  const ExfatUpcaseTable up = ExfatUpcaseTable::FromVolume(ByteSpan(table.data(), table.size()));
  EXPECT_EQ(up.Upcase(u'a'), u'A');
  EXPECT_EQ(up.Upcase(u'c'), u'C');
  EXPECT_EQ(up.Upcase(u'd'), u'd');  // beyond the table
  EXPECT_EQ(up.Upcase(u'0'), u'0');
  EXPECT_EQ(up.NameHash(u"abc"), ExfatUpcaseTable().NameHash(u"ABC"));
  EXPECT_NE(up.NameHash(u"abd"), ExfatUpcaseTable().NameHash(u"ABD"));
}

TEST(ExfatEntries, DirectorySectorCountsSetsAcrossItsEnd) {
  std::vector<uint8_t> sector(1024, 0);
  // A folder at 0, a photo whose set crosses into the next sector at 480.
  const auto folder = EntrySet(u"DCIM", 9, 4096, false, 0x10);
  const auto photo = EntrySet(u"IMG_0001.JPG", 12, 20000);
  std::memcpy(sector.data(), folder.data(), folder.size());
  std::memcpy(sector.data() + 480, photo.data(), photo.size());
  const ExfatDirectorySector d = ClassifyExfatDirectorySector(ByteSpan(sector.data(), sector.size()));
  EXPECT_EQ(d.sets, 2u);
  EXPECT_EQ(d.folderClusters, std::vector<uint32_t>{9});
  ASSERT_EQ(d.files.size(), 1u);
  EXPECT_EQ(d.files[0].firstCluster, 12u);
  EXPECT_TRUE(d.IsDirectory());
  // Cut at the sector's end, the crossing set is not seen.
  EXPECT_EQ(ClassifyExfatDirectorySector(ByteSpan(sector.data(), 512)).sets, 1u);
  // Random-looking bytes with a file-entry type are no directory.
  std::vector<uint8_t> noise(512);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 151 + 7);
  noise[0] = 0x85;
  noise[1] = 2;
  EXPECT_FALSE(ClassifyExfatDirectorySector(ByteSpan(noise.data(), noise.size())).IsDirectory());
}

// A directory's sector opens with an entry, in use or deleted; file data
// whose first byte is no entry type is turned away before its entries are
// read.
TEST(ExfatEntries, DirectorySectorOpensWithAnEntryType) {
  const auto deleted = EntrySet(u"IMG_0002.JPG", 14, 30000, true);
  const auto photo = EntrySet(u"IMG_0001.JPG", 12, 20000);
  std::vector<uint8_t> sector(512, 0);
  std::memcpy(sector.data(), deleted.data(), deleted.size());
  std::memcpy(sector.data() + 96, photo.data(), photo.size());
  const ExfatDirectorySector d = ClassifyExfatDirectorySector(ByteSpan(sector.data(), sector.size()));
  EXPECT_EQ(d.sets, 2u);
  EXPECT_EQ(d.deletedSets, 1u);
  for (uint8_t first : {uint8_t{0xFF}, uint8_t{0x86}, uint8_t{0x5A}}) {
    std::vector<uint8_t> data(512, 0x11);
    data[0] = first;
    std::memcpy(data.data() + 96, photo.data(), photo.size());
    EXPECT_FALSE(ClassifyExfatDirectorySector(ByteSpan(data.data(), data.size())).IsDirectory()) << int{first};
  }
  // The second entry is an entry too, or the end of the directory.
  std::vector<uint8_t> data(512, 0x11);
  std::memcpy(data.data() + 96, photo.data(), photo.size());
  data[0] = 0x85;
  data[32] = 0x77;
  EXPECT_FALSE(ClassifyExfatDirectorySector(ByteSpan(data.data(), data.size())).IsDirectory());
  std::vector<uint8_t> root(512, 0);
  root[0] = 0x83;  // the volume label, then the end
  root[1] = 2;
  root[2] = 'S';
  root[4] = 'D';
  const ExfatDirectorySector labelled = ClassifyExfatDirectorySector(ByteSpan(root.data(), root.size()));
  EXPECT_TRUE(labelled.hasLabel);
  EXPECT_EQ(labelled.label, L"SD");
}

TEST(ExfatEntries, HeapPlacementNeedsTwoFoldersThatAgree) {
  // Folders at clusters 5 and 9 of 8-sector clusters, heap at 4096.
  const std::vector<uint32_t> folders{5, 9};
  const std::vector<uint64_t> starts{4096 + 3 * 8, 4096 + 7 * 8, 9000};
  const auto placed = PlaceHeapFromFolders(folders, starts, 4);
  ASSERT_FALSE(placed.empty());
  EXPECT_EQ(placed[0].heapSector, 4096u);
  EXPECT_EQ(placed[0].clusterSectors, 8u);
  EXPECT_EQ(placed[0].votes, 2u);
  EXPECT_TRUE(PlaceHeapFromFolders({5}, starts, 4).empty());
}
