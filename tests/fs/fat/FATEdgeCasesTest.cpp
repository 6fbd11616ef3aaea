// The boot-sector, table and entry cases where the FAT format's limits lie,
// one table each.
#include <gtest/gtest.h>

#include "FatBytes.h"
#include "MemoryDev.h"
#include "fs/ScanOptions.h"
#include "fs/fat/FATBootSector.h"
#include "fs/fat/FATDirEntry.h"
#include "fs/fat/FATGeometry.h"
#include "fs/fat/FATTable.h"
#include "fs/fat/TwoFATTable.h"

namespace {

// One sector per cluster and 32 reserved sectors; with two FAT copies of 512 sectors the data
// starts at 1056, so a total of 1056 + n gives n clusters.
BootParams Fat32(uint32_t total, uint32_t fatSz = 512) {
  BootParams b;
  b.type = FS_FAT32;
  b.sectorsPerCluster = 1;
  b.reserved = 32;
  b.totSec32 = total;
  b.fatSz32 = fatSz;
  return b;
}

// 512 root entries of 32 bytes take 32 sectors, so data starts at 1 + 2 x 256 + 32 = 545 and the
// cluster count is the total minus 545.
BootParams Fat16(uint16_t tot16, uint32_t tot32, uint16_t fatSz = 256) {
  BootParams b;
  b.type = FS_FAT16;
  b.sectorsPerCluster = 1;
  b.reserved = 1;
  b.rootEntries = 512;
  b.totSec16 = tot16;
  b.totSec32 = tot32;
  b.fatSz16 = fatSz;
  return b;
}

// 224 root entries take 14 sectors and two FATs of 9 take 18, so a 2880-sector floppy has 2880 -
// 33 = 2847 clusters.
BootParams Fat12(uint16_t tot16, uint32_t tot32) {
  BootParams b;
  b.type = FS_FAT12;
  b.sectorsPerCluster = 1;
  b.reserved = 1;
  b.rootEntries = 224;
  b.totSec16 = tot16;
  b.totSec32 = tot32;
  b.fatSz16 = 9;
  return b;
}

// Returns a changed copy of the base parameters so that a table row can alter one field inline.
template <typename F>
BootParams With(BootParams b, F change) {
  change(b);
  return b;
}

}  // namespace

TEST(FATEdgeCases, BootSectorsTablesAndEntries) {
  // FAT32: data from 32 + 2 x 512 = 1056. FAT16: data from 1 + 2 x 256 + 32
  // = 545. FAT12: data from 1 + 18 + 14 = 33.
  struct BootCase {
    const char* what;
    BootParams params;
    int type;            // as recognised
    uint32_t total;      // GetTotalSectors
    bool accepted;       // geometry
    uint64_t clusters;   // when accepted
  };
  // The rows probe each side of the cluster-count limits: FAT16 is accepted at 4085 and 65523 but
  // not at 4084 or 65524, FAT32 needs at least 65524. A FAT32 FAT of 511 sectors holds 511 x 512 /
  // 4 = 65408 entries, fewer than the 65526 that 65524 clusters plus two reserved entries need;
  // 512 sectors give 65536.
  const BootCase bootCases[] = {
      {"FAT32 of exactly 65524 clusters is FAT32", Fat32(1056 + 65524), FS_FAT32, 1056 + 65524, true, 65524},
      {"FAT32 of 65523 clusters is not", Fat32(1056 + 65523), FS_FAT32, 1056 + 65523, false, 0},
      {"FAT32 whose FAT cannot map its clusters", Fat32(1056 + 65524, 511), FS_FAT32, 1056 + 65524, false, 0},
      {"FAT32 root cluster beyond the clusters", With(Fat32(1056 + 65524), [](auto& b) { b.rootCluster = 65525; }),
       FS_FAT32, 1056 + 65524, false, 0},
      {"FAT16 with TotSec16 0 takes TotSec32 (65523 clusters)", Fat16(0, 545 + 65523), FS_FAT16, 545 + 65523, true,
       65523},
      {"FAT16 of 65524 clusters is not FAT16", Fat16(0, 545 + 65524), FS_FAT16, 545 + 65524, false, 0},
      {"FAT16 with TotSec16 set ignores TotSec32", Fat16(545 + 4085, 99999), FS_FAT16, 545 + 4085, true, 4085},
      {"FAT16 of 4084 clusters is not FAT16", Fat16(545 + 4084, 0), FS_FAT16, 545 + 4084, false, 0},
      {"FAT12 with TotSec16 0 yields no volume", Fat12(0, 2880), FS_FAT12, 0, false, 0},
      {"FAT12 floppy", Fat12(2880, 0), FS_FAT12, 2880, true, 2847},
      {"type label compared without case",
       With(Fat12(2880, 0), [](auto& b) { b.typeLabel = "fat12   "; }), FS_FAT12, 2880, true, 2847},
      {"FAT12 with 112 root entries is not FAT", With(Fat12(1440, 0), [](auto& b) { b.rootEntries = 112; }),
       FS_UNKNOWN, 0, false, 0},
      {"FAT12 FAT of 201 sectors is not FAT", With(Fat12(2880, 0), [](auto& b) { b.fatSz16 = 201; }), FS_UNKNOWN,
       0, false, 0},
      {"one FAT copy is not FAT", With(Fat32(1056 + 65524), [](auto& b) { b.fats = 1; }), FS_UNKNOWN, 0, false, 0},
      {"3 sectors per cluster is not FAT", With(Fat16(0, 545 + 65523), [](auto& b) { b.sectorsPerCluster = 3; }),
       FS_UNKNOWN, 0, false, 0},
      {"no 55 AA is not FAT", With(Fat32(1056 + 65524), [](auto& b) { b.signature = false; }), FS_UNKNOWN, 0, false,
       0},
  };
  for (const BootCase& c : bootCases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> sector = MakeBootSector(c.params);
    // Rejected layouts read as FS_UNKNOWN with a total of 0, and a FAT12 sector with TotSec16 0
    // reports 0 instead of falling back to TotSec32.
    const CFATBootSector boot{ByteSpan(sector.data(), sector.size())};
    EXPECT_EQ(boot.GetType(), c.type);
    EXPECT_EQ(boot.GetTotalSectors(), c.total);
    FATGeometry g;
    // The cluster count in g is compared only when the geometry is accepted.
    EXPECT_EQ(ComputeFATGeometry(boot, 0, 1u << 20, &g), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(g.clusterCount, c.clusters);
    }
  }

  // Entries as the tables report them.
  struct EntryCase {
    const char* what;
    int type;
    uint32_t cluster;
    uint32_t stored;    // raw value written into the entry
    uint32_t reported;  // GetNextCluster
  };
  const EntryCase entryCases[] = {
      {"FAT12 bad cluster 0xFF7 is a cluster number", FS_FAT12, 5, 0xFF7, 0xFF7},
      {"FAT12 0xFFF is the last cluster", FS_FAT12, 4, 0xFFF, 0xFFFFFFFF},
      {"FAT12 0xFF8 ends the chain", FS_FAT12, 7, 0xFF8, 0x0FFFFFF8},
      {"FAT12 odd entry", FS_FAT12, 9, 0xABC, 0xABC},
      {"FAT16 0xFFFF is the last cluster", FS_FAT16, 5, 0xFFFF, 0xFFFFFFFF},
      {"FAT16 0xFFFE ends the chain", FS_FAT16, 5, 0xFFFE, 0x0FFFFFF8},
      {"FAT16 bad cluster 0xFFF7 kept", FS_FAT16, 5, 0xFFF7, 0xFFF7},
      {"FAT32 value taken whole", FS_FAT32, 5, 0x0FFFFFFF, 0x0FFFFFFF},
      {"FAT32 reserved top bits kept (and end the chain)", FS_FAT32, 5, 0x10000006, 0x10000006},
  };
  for (const EntryCase& c : entryCases) {
    SCOPED_TRACE(c.what);
    // Table sizes in sectors, 9 for FAT12, 32 for FAT16 and 256 for FAT32, each large enough to
    // hold the tested cluster's entry.
    const uint32_t sectors = c.type == FS_FAT12 ? 9 : c.type == FS_FAT16 ? 32 : 256;
    qmtest::CMemoryDev dev(sectors);
    uint8_t* fat = dev.Sector(0);
    if (c.type == FS_FAT12) {
      // FAT12 entries are 12 bits, so cluster n starts at byte n x 3 / 2; an odd cluster owns the
      // top 12 bits of that little-endian word, an even one the bottom 12. For cluster 9, at = 13
      // and the low nibble kept belongs to cluster 8; for cluster 4, at = 6 and the top nibble
      // kept belongs to cluster 5.
      const size_t at = size_t{c.cluster} * 3 / 2;
      uint16_t word = static_cast<uint16_t>(fat[at] | (fat[at + 1] << 8));
      word = (c.cluster & 1) ? static_cast<uint16_t>((word & 0x000F) | (c.stored << 4))
                             : static_cast<uint16_t>((word & 0xF000) | c.stored);
      Put16(fat + at, word);
    } else if (c.type == FS_FAT16) {
      Put16(fat + c.cluster * 2, static_cast<uint16_t>(c.stored));
    } else {
      Put32(fat + c.cluster * 4, c.stored);
    }
    auto table = CreateFatTable(&dev, c.type, 0, sectors);
    ASSERT_TRUE(table->Load());
    // As the rows expect, FAT12 and FAT16 end marks widen to 0x0FFFFFF8 except the all-ones value,
    // which becomes 0xFFFFFFFF, while bad-cluster marks and all FAT32 values come back as stored.
    EXPECT_EQ(table->GetNextCluster(c.cluster), c.reported);
    // Ties the reported value to each type's raw end-of-chain threshold, so FAT32's 0x10000006,
    // above 0x0FFFFFF8, ends a chain although it is reported unchanged.
    EXPECT_EQ(c.reported >= kFatChainEnd, c.stored >= (c.type == FS_FAT12 ? 0xFF8u : c.type == FS_FAT16 ? 0xFFF8u : 0x0FFFFFF8u));
  }
  {
    SCOPED_TRACE("a FAT16 FAT of 11 sectors is never loaded, so chains end at once");
    qmtest::CMemoryDev dev(64);
    Put32(dev.Sector(0), 0xFFFFFFF8);
    // Byte 6 is FAT16 entry 3; pointing it at 4 means a loaded table would answer 4, so the 0
    // expected below shows that neither copy was used.
    Put16(dev.Sector(0) + 6, 4);
    auto tables = CreateFatTables(&dev, 0, FS_FAT16, 11, true, true);
    EXPECT_EQ(tables->GetFirst(), nullptr);
    EXPECT_EQ(tables->GetSecond(), nullptr);
    EXPECT_EQ(tables->GetNextCluster(3), 0u);
  }

  // Names and the entry tests.
  struct NameCase {
    const char* what;
    std::string name11;
    uint8_t attr;
    bool label;
    std::wstring shown;
  };
  // The deleted mark 0xE5 shows as '#', a label joins all 11 bytes without a dot and drops
  // trailing spaces, and under code page 437 byte 0x90 maps to U+00C9.
  const NameCase nameCases[] = {
      {"deleted mark shown as #", "\xE5OTO    JPG", 0x20, false, L"#OTO.JPG"},
      {"label joined without dot", "MY CARD    ", 0x08, true, L"MY CARD"},
      {"label with text in the extension bytes", "HOLIDAY2023", 0x08, true, L"HOLIDAY2023"},
      {"name without extension", "NOEXT      ", 0x20, false, L"NOEXT"},
      {"code page 437 by default", "CAF\x90    TXT", 0x20, false, L"CAF\u00C9.TXT"},
  };
  for (const NameCase& c : nameCases) {
    SCOPED_TRACE(c.what);
    EntryParams p;
    p.name11 = c.name11;
    p.attr = c.attr;
    const auto bytes = MakeEntry(p);
    const CFATDirEntry entry{ByteSpan(bytes.data(), bytes.size())};
    EXPECT_EQ(entry.FormatShortName(c.label), c.shown);
    // Every name here, the deleted one and the labels included, must also pass the loose test.
    EXPECT_TRUE(entry.IsValid(false));
  }

  struct ValidityCase {
    const char* what;
    EntryParams entry;
    bool strictValid;
    bool looseValid;
  };
  // Starts from default EntryParams, which the first row shows to be a file valid under both
  // tests, and applies one change.
  const auto entry = [](auto change) {
    EntryParams p;
    change(p);
    return p;
  };
  // Dates pack years since 1980 in bits 9-15, month in 5-8 and day in 0-4; times pack hour in
  // 11-15, minute in 5-10 and a two-second count in 0-4. So 43 << 9 is 2023, 0xC000 is hour 24 and
  // a count of 30 is 60 seconds. The strict test also rejects size and cluster pairs the loose one
  // accepts, such as a folder whose cluster 0x10003 has high bits set.
  const ValidityCase validityCases[] = {
      {"plain file", entry([](auto&) {}), true, true},
      {"creation and modification dates 0 pass", entry([](auto& p) { p.crtDate = p.wrtDate = 0; }), true, true},
      {"month 13 fails", entry([](auto& p) { p.wrtDate = (43 << 9) | (13 << 5) | 1; }), false, false},
      {"day 0 fails", entry([](auto& p) { p.accDate = (43 << 9) | (6 << 5); }), false, false},
      {"hour 24 fails", entry([](auto& p) { p.crtTime = 0xC000; }), false, false},
      {"minute 60 fails", entry([](auto& p) { p.wrtTime = 60 << 5; }), false, false},
      {"two-second count 30 fails", entry([](auto& p) { p.wrtTime = 30; }), false, false},
      {"attribute 0x40 fails", entry([](auto& p) { p.attr = 0x60; }), false, false},
      {"name beginning with a space fails", entry([](auto& p) { p.name11 = " ILE    TXT"; }), false, false},
      {"? in the name fails", entry([](auto& p) { p.name11 = "FI?E    TXT"; }), false, false},
      {"0xFF in the name fails", entry([](auto& p) { p.name11 = "FI\xFF" "E    TXT"; }), false, false},
      {"0x05 in the name fails", entry([](auto& p) { p.name11 = "\x05ILE    TXT"; }), false, false},
      {"label with any name is valid", entry([](auto& p) { p.name11 = "  ?? <>   "; p.attr = 0x08; p.size = 0; p.cluster = 0; }), true, true},
      {"long-name entry is valid", entry([](auto& p) { p.name11 = "\x41\xFF\xFF"; p.attr = 0x0F; p.wrtDate = 0xFFFF; }), true, true},
      {"empty file with a cluster: loose only", entry([](auto& p) { p.size = 0; }), false, true},
      {"file with a size but no cluster: loose only", entry([](auto& p) { p.cluster = 0; }), false, true},
      {"empty file without cluster", entry([](auto& p) { p.size = 0; p.cluster = 0; }), true, true},
      {"folder with a size and high cluster bits: loose only",
       entry([](auto& p) { p.attr = 0x10; p.size = 512; p.cluster = 0x10003; }), false, true},
      {"folder with a size and low cluster only", entry([](auto& p) { p.attr = 0x10; p.size = 512; }), true, true},
  };
  for (const ValidityCase& c : validityCases) {
    SCOPED_TRACE(c.what);
    const auto bytes = MakeEntry(c.entry);
    const CFATDirEntry e{ByteSpan(bytes.data(), bytes.size())};
    EXPECT_EQ(e.IsValid(true), c.strictValid);
    EXPECT_EQ(e.IsValid(false), c.looseValid);
  }
}

// ScanOptions is shared state; the saved copy is written back at the end so later tests see the
// original switches.
TEST(FATEdgeCases, DateAndTimeTestsFollowTheScanOptions) {
  EntryParams p;
  p.wrtDate = (43 << 9) | (13 << 5) | 1;
  p.crtTime = 0xC000;
  const auto bytes = MakeEntry(p);
  const CFATDirEntry e{ByteSpan(bytes.data(), bytes.size())};
  ScanOptions& o = GetScanOptions();
  const ScanOptions saved = o;
  // The entry carries both a month-13 write date and an hour-24 creation time; turning only the
  // date checks off leaves the time failure in place.
  o.checkEntryDates = 0;
  EXPECT_FALSE(e.IsValid(true));  // the time still fails
  o.checkEntryTimes = 0;
  EXPECT_TRUE(e.IsValid(true));
  o = saved;
}
