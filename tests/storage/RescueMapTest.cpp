// The rescue map against GNU ddrescue's mapfile format: reading the manual's
// example and maps ddrescuelog made, rejecting what is not a map, marking
// blocks, and ddrescuelog reading the maps we write.
#include "storage/RescueMap.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "TestSupport.h"
#include "storage/DiskDev.h"
#include "storage/RescueMapFile.h"

namespace {

using qm::RescueBlock;
using qm::RescueMap;

// The example of ddrescue's manual (chapter "Mapfile structure").
const char kManualExample[] =
    "# Mapfile. Created by GNU ddrescue version 1.27\n"
    "# Command line: ddrescue -d -c18 /dev/fd0 fdimage mapfile\n"
    "# Start time:   2015-07-21 09:37:44\n"
    "# Current time: 2015-07-21 09:38:19\n"
    "# Copying non-tried blocks... Pass 1 (forwards)\n"
    "# current_pos  current_status  current_pass\n"
    "0x00120000     ?               1\n"
    "#      pos        size  status\n"
    "0x00000000  0x00117000  +\n"
    "0x00117000  0x00000200  -\n"
    "0x00117200  0x00001000  /\n"
    "0x00118200  0x00007E00  *\n"
    "0x00120000  0x00048000  ?\n";

// Asks the shell whether ddrescuelog is on the path; a zero exit status means it was found, and
// the two tests that run the tool skip when it is not.
bool HaveDdrescuelog() { return qmtest::RunCommand("command -v ddrescuelog >/dev/null") == 0; }

// The manual's map holds a status line and five contiguous blocks, so this checks the status
// fields, each block, the derived totals and a round trip through Format.
TEST(RescueMap, ReadsTheManualsExampleAndWritesItBackTheSame) {
  RescueMap map;
  ASSERT_TRUE(RescueMap::Parse(kManualExample, &map));
  EXPECT_EQ(map.currentPos, 0x120000u);
  EXPECT_EQ(map.currentStatus, '?');
  EXPECT_EQ(map.currentPass, 1);
  const std::vector<RescueBlock> want = {{0, 0x117000, '+'},
                                         {0x117000, 0x200, '-'},
                                         {0x117200, 0x1000, '/'},
                                         {0x118200, 0x7E00, '*'},
                                         {0x120000, 0x48000, '?'}};
  EXPECT_EQ(map.Blocks(), want);
  // End is the last block's pos plus its size: 0x120000 + 0x48000 = 0x168000.
  EXPECT_EQ(map.End(), 0x168000u);
  // BytesWith sums the sizes of the blocks with that status; only the first block is '+', so the
  // total is its 0x117000 bytes.
  EXPECT_EQ(map.BytesWith('+'), 0x117000u);
  // Every sector that is not wholly finished: 0x117000 / 512 = 2232 on.
  ASSERT_EQ(map.UnrescuedSectors().Ranges().size(), 1u);
  // The range runs from 0x117000 to the end at 0x168000, that is 0x51000 bytes or 648 sectors,
  // because the '-', '/', '*' and '?' blocks after the first follow one another without a gap and
  // none is finished.
  EXPECT_EQ(map.UnrescuedSectors().Ranges()[0], (SectorRanges::Range{2232, 0x51000 / 512}));

  RescueMap again;
  // The comment line given to Format must not change what parses back; the pass is not compared
  // here.
  ASSERT_TRUE(RescueMap::Parse(map.Format({"a comment"}), &again));
  EXPECT_EQ(again.Blocks(), map.Blocks());
  EXPECT_EQ(again.currentPos, map.currentPos);
  EXPECT_EQ(again.currentStatus, map.currentStatus);
}

TEST(RescueMap, AcceptsEveryNumberFormAndCommentPlaceTheFormatAllows) {
  RescueMap map;
  // Decimal, octal and hexadecimal; a comment after a blank; CR LF lines;
  // an old status line without the pass; equal neighbours merge.
  ASSERT_TRUE(RescueMap::Parse("512 + # done\r\n0 512 +\r\n01000 0x200 +\n1024 1024 -  # bad\n", &map));
  EXPECT_EQ(map.currentPos, 512u);
  // The status line "512 +" has no pass field, and the pass then reads as 1.
  EXPECT_EQ(map.currentPass, 1);
  EXPECT_EQ(map.Blocks(), (std::vector<RescueBlock>{{0, 1024, '+'}, {1024, 1024, '-'}}));
}

TEST(RescueMap, RejectsWhatIsNotAMap) {
  const struct {
    const char* what;
    const char* text;
  } cases[] = {
      {"empty", ""},
      {"comments only", "# nothing\n"},
      {"unknown phase", "0 x 1\n0 512 +\n"},
      {"unknown status", "0 ? 1\n0 512 x\n"},
      {"gap", "0 ? 1\n0 512 +\n1024 512 -\n"},
      {"overlap", "0 ? 1\n0 1024 +\n512 512 -\n"},
      {"empty block", "0 ? 1\n0 0 +\n"},
      {"negative", "0 ? 1\n-1 512 +\n"},
      {"bad digit", "0 ? 1\n0 0x5G +\n"},
      {"bad octal", "0 ? 1\n0 09 +\n"},
      {"too large", "0 ? 1\n0 0x10000000000000000 +\n"},
      {"past the top", "0 ? 1\n0xFFFFFFFFFFFFFE00 0x400 +\n"},
      {"missing field", "0 ? 1\n0 512\n"},
      {"pass not decimal", "0 ? 0x1\n"},
  };
  // "too large" has seventeen hex digits, more than 64 bits hold, and in "past the top" pos plus
  // size, 0xFFFFFFFFFFFFFE00 + 0x400, goes past 2^64; both must fail rather than wrap.
  for (const auto& c : cases) {
    // A map made with a size starts at 0 and ends at that size, so an End of 4096 after the failed
    // Parse shows the map was not touched.
    RescueMap map(4096);
    EXPECT_FALSE(RescueMap::Parse(c.text, &map)) << c.what;
    EXPECT_EQ(map.End(), 4096u) << c.what << ": a failed parse leaves the map alone";
  }
}

// Each case starts from a map of 10240 bytes, one '?' block as "wholly outside" shows, and applies
// its marks in order; a mark splits the blocks it cuts, replaces those it covers, merges with
// equal neighbours and is cut to the map's extent.
TEST(RescueMap, MarkingSplitsAndMergesBlocks) {
  const struct {
    const char* what;
    std::vector<RescueBlock> marks;
    std::vector<RescueBlock> want;
  } cases[] = {
      {"inside one block", {{1024, 512, '+'}}, {{0, 1024, '?'}, {1024, 512, '+'}, {1536, 8704, '?'}}},
      {"at the start", {{0, 512, '-'}}, {{0, 512, '-'}, {512, 9728, '?'}}},
      {"at the end", {{9728, 512, '-'}}, {{0, 9728, '?'}, {9728, 512, '-'}}},
      {"joins both neighbours",
       {{0, 1024, '+'}, {2048, 8192, '+'}, {1024, 1024, '+'}},
       {{0, 10240, '+'}}},
      {"across several blocks",
       {{0, 1024, '+'}, {1024, 1024, '-'}, {2048, 1024, '*'}, {512, 2048, '/'}},
       {{0, 512, '+'}, {512, 2048, '/'}, {2560, 512, '*'}, {3072, 7168, '?'}}},
      {"cut at the extent", {{9728, 4096, '+'}}, {{0, 9728, '?'}, {9728, 512, '+'}}},
      {"wholly outside", {{20480, 512, '+'}}, {{0, 10240, '?'}}},
  };
  for (const auto& c : cases) {
    RescueMap map(10240);
    // In "across several blocks" the first three marks leave '+' 0..1024, '-' 1024..2048 and '*'
    // 2048..3072; the '/' mark over 512..2560 cuts '+' to 512 bytes, swallows '-' and leaves '*'
    // only 2560..3072.
    for (const RescueBlock& m : c.marks) map.Mark(m.pos, m.size, m.status);
    EXPECT_EQ(map.Blocks(), c.want) << c.what;
  }
}

TEST(RescueMap, SectorsPartlyRescuedCountAsUnrescued) {
  RescueMap map;
  // The map ends at 4110, inside sector 8 (4096..4607); that partial sector still counts as one
  // unrescued sector.
  ASSERT_TRUE(RescueMap::Parse("0 + 1\n0 1000 +\n1000 100 -\n1100 3000 +\n4100 10 ?\n", &map));
  // 1000..1099 touches sectors 1 and 2; 4100..4109 touches sector 8.
  EXPECT_EQ(map.UnrescuedSectors().Ranges(), (std::vector<SectorRanges::Range>{{1, 2}, {8, 1}}));
}

// ddrescuelog reads what we write: -t sums the statuses, -l- lists the bad
// sectors one by one.
TEST(RescueMap, DdrescuelogReadsOurMaps) {
  if (!HaveDdrescuelog()) GTEST_SKIP() << "ddrescuelog (gddrescue) is not installed";
  // The map covers 2048 sectors of 512 bytes; the marks leave 1410..1500 and 1501..2048 untouched,
  // so they stay non-tried: 90 + 547 = 637 sectors, the 326144 bytes in two areas checked below.
  RescueMap map(2048 * 512);
  map.Mark(0, 300 * 512, '+');
  map.Mark(300 * 512, 2 * 512, '-');
  map.Mark(302 * 512, 100 * 512, '*');
  map.Mark(402 * 512, 8 * 512, '/');
  map.Mark(410 * 512, 1000 * 512, '+');
  map.Mark(1500 * 512, 1 * 512, '-');
  map.currentPos = 1501 * 512;
  map.currentStatus = '*';
  qmtest::TempDir dir;
  const std::string path = (dir.path() / "card.map").string();
  ASSERT_TRUE(qm::SaveRescueMap(path, map, {"Mapfile. Created by a test"}, false));
  std::string status;
  ASSERT_EQ(qmtest::RunCommand("ddrescuelog -t '" + path + "'", &status), 0) << status;
  // The '-' marks cover 2 + 1 sectors, 1536 bytes in two areas; '*' covers 100 sectors (51200
  // bytes) and '/' covers 8 sectors (4096 bytes).
  EXPECT_NE(status.find("bad-sector:     1536 B,  in      2 area(s)"), std::string::npos) << status;
  EXPECT_NE(status.find("non-trimmed:    51200 B,  in      1 area(s)"), std::string::npos) << status;
  EXPECT_NE(status.find("non-scraped:     4096 B,  in      1 area(s)"), std::string::npos) << status;
  EXPECT_NE(status.find("non-tried:   326144 B,  in      2 area(s)"), std::string::npos) << status;
  std::string bad;
  ASSERT_EQ(qmtest::RunCommand("ddrescuelog -l- '" + path + "'", &bad), 0);
  // -l- prints 512-byte sector numbers one per line: 300 and 301 from the first '-' mark, 1500
  // from the second.
  EXPECT_EQ(bad, "300\n301\n1500\n");
}

// A map ddrescuelog made (from a list of finished sectors) reads back with
// every other sector unrescued.
TEST(RescueMap, ReadsAMapDdrescuelogMade) {
  if (!HaveDdrescuelog()) GTEST_SKIP() << "ddrescuelog (gddrescue) is not installed";
  qmtest::TempDir dir;
  const std::string path = (dir.path() / "made.map").string();
  // ddrescuelog -c builds a map from the sector numbers on standard input, marking them finished,
  // and -s gives the size in bytes: 5120 bytes is 10 sectors.
  ASSERT_EQ(qmtest::RunCommand("printf '0\\n1\\n2\\n5\\n6\\n9\\n' | ddrescuelog -s 5120 -c - > '" + path + "'"), 0);
  RescueMap map;
  ASSERT_TRUE(qm::LoadRescueMap(path, &map));
  EXPECT_EQ(map.End(), 10u * 512);
  // Sectors 3, 4 and 7, 8 are absent from the list, so they form the two unrescued ranges.
  EXPECT_EQ(map.UnrescuedSectors().Ranges(), (std::vector<SectorRanges::Range>{{3, 2}, {7, 2}}));
}

// LoadMapBeside looks for the image's path with ".map" appended: NONE when there is no such file,
// LOADED when it parses and fits the sector count given, UNUSABLE otherwise.
TEST(RescueMap, TheMapBesideAnImageIsFoundAndChecked) {
  qmtest::TempDir dir;
  const std::string image = (dir.path() / "card.img").string();
  SectorRanges unrescued;
  EXPECT_EQ(qm::LoadMapBeside(image, 16, &unrescued), qm::MapBeside::NONE);
  RescueMap map(16 * 512);
  map.Mark(0, 16 * 512, '+');
  // The '-' mark over sectors 4 and 5 splits the '+' block, leaving the single unrescued range {4,
  // 2}.
  map.Mark(4 * 512, 2 * 512, '-');
  ASSERT_TRUE(qm::SaveRescueMap(image + ".map", map, {}, false));
  EXPECT_EQ(qm::LoadMapBeside(image, 16, &unrescued), qm::MapBeside::LOADED);
  EXPECT_EQ(unrescued.Ranges(), (std::vector<SectorRanges::Range>{{4, 2}}));
  // Read through a disk, the sectors the map marks bad fail like a card's.
  qmtest::WriteFileBytes(image, std::vector<uint8_t>(16 * 512, 1));
  CDiskDev disk(image);
  ASSERT_EQ(disk.GetSectorCount(), 16u);
  // Reads that touch a range given to SetUnreadable fail: 0..3 and 6..15 miss sectors 4 and 5,
  // while 3..4 touches sector 4 and sector 5 is itself bad.
  disk.SetUnreadable(unrescued);
  std::vector<uint8_t> buffer(16 * 512);
  EXPECT_TRUE(disk.ReadSectors(buffer.data(), 0, 4));
  EXPECT_TRUE(disk.ReadSectors(buffer.data(), 6, 10));
  EXPECT_FALSE(disk.ReadSectors(buffer.data(), 3, 2));
  EXPECT_FALSE(disk.ReadSectors(buffer.data(), 5, 1));
  // The map of another device's image, and a file that is no map.
  EXPECT_EQ(qm::LoadMapBeside(image, 17, &unrescued), qm::MapBeside::UNUSABLE);
  std::ofstream(image + ".map") << "not a map\n";
  EXPECT_EQ(qm::LoadMapBeside(image, 16, &unrescued), qm::MapBeside::UNUSABLE);
}

}  // namespace
