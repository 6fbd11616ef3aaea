// Which sectors count as folder heads, folder parts or neither.
#include <gtest/gtest.h>

#include "FatBytes.h"
#include "fs/fat/FATDirectorySector.h"

namespace {

// Builds a folder entry (attribute 0x10, size 0) with the given 11-byte name and start cluster;
// the test uses it for the "." and ".." entries.
std::vector<uint8_t> Dot(const char* name11, uint32_t cluster) {
  EntryParams p;
  p.name11 = name11;
  p.attr = 0x10;
  p.size = 0;
  p.cluster = cluster;
  return MakeEntry(p);
}

std::vector<uint8_t> File(const char* name11, uint32_t cluster, uint32_t size, bool deleted = false) {
  EntryParams p;
  p.name11 = name11;
  p.cluster = cluster;
  p.size = size;
  // 0xE5 in the first name byte is FAT's deleted-entry mark, so the entry keeps its cluster and
  // size but counts as deleted.
  if (deleted) p.name11[0] = '\xE5';
  return MakeEntry(p);
}

DirectorySectorClass Classify(std::vector<uint8_t> bytes) {
  // Padding to a 512-byte sector with zeros puts a zero entry right after the given ones, which is
  // the end mark the "ending with zeros" cases rely on.
  bytes.resize(512, 0);
  return ClassifyDirectorySector(ByteSpan(bytes.data(), bytes.size()));
}

}  // namespace

TEST(FATDirectorySector, Classification) {
  const auto dot = Dot(".          ", 9);
  const auto dotdot = Dot("..         ", 0);
  // One entry's worth of '?' bytes; the validity cases elsewhere reject '?' in a short name, so
  // this slot cannot pass as an entry.
  const std::vector<uint8_t> noise(32, '?');
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    DirectorySectorClass::Kind kind;
    uint32_t entries;
  };
  // As these cases expect, "." then ".." makes a head and neither is counted, a lone "." is not
  // counted but a lone ".." is, and a head tolerates trailing garbage while a part does not.
  const Case cases[] = {
      {"head of an empty folder", Concat({dot, dotdot}), DirectorySectorClass::kFolderHead, 0},
      {"head with files", Concat({dot, dotdot, File("A       JPG", 10, 900), File("B       JPG", 11, 900)}),
       DirectorySectorClass::kFolderHead, 2},
      {"head followed by garbage stays a head", Concat({dot, dotdot, File("A       JPG", 10, 900), noise}),
       DirectorySectorClass::kFolderHead, 1},
      {"two files ending with zeros", Concat({File("A       JPG", 10, 900), File("B       JPG", 11, 900)}),
       DirectorySectorClass::kFolderPart, 2},
      {"long-name entries are not counted",
       Concat({MakeLongNameEntry(0x41, u"first.jpg"), File("FIRST   JPG", 10, 900), MakeLongNameEntry(0x41, u"x"),
               File("X       JPG", 11, 9)}),
       DirectorySectorClass::kFolderPart, 2},
      {"one file is not enough", File("A       JPG", 10, 900), DirectorySectorClass::kNotDirectory, 1},
      {"two empty files share cluster 0", Concat({File("A       TXT", 0, 0), File("B       TXT", 0, 0)}),
       DirectorySectorClass::kNotDirectory, 2},
      {"a deleted entry may share a cluster",
       Concat({File("A       TXT", 5, 10), File("B       TXT", 5, 10, true), File("C       TXT", 6, 10)}),
       DirectorySectorClass::kFolderPart, 3},
      {"garbage after entries", Concat({File("A       JPG", 10, 900), File("B       JPG", 11, 900), noise}),
       DirectorySectorClass::kNotDirectory, 2},
      {"dot without dot-dot is a part",
       Concat({dot, File("A       JPG", 10, 900), File("B       JPG", 11, 900), File("C       JPG", 12, 900)}),
       DirectorySectorClass::kFolderPart, 3},
      {"dot-dot first is counted as a folder",
       Concat({dotdot, File("A       JPG", 10, 900)}), DirectorySectorClass::kFolderPart, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DirectorySectorClass r = Classify(c.bytes);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.entryCount, c.entries);
    // Heads take their own cluster from "." (9) and their parent from ".." (0); every other kind
    // leaves selfCluster at kNoCluster.
    if (c.kind == DirectorySectorClass::kFolderHead) {
      EXPECT_EQ(r.selfCluster, 9u);
      EXPECT_EQ(r.parentCluster, 0u);
    } else {
      EXPECT_EQ(r.selfCluster, kNoCluster);
    }
  }
  // A full sector of valid entries needs no end mark.
  std::vector<uint8_t> full;
  // 16 entries of 32 bytes fill all 512 bytes, so no zero end mark follows the last one.
  for (uint32_t i = 0; i < 16; ++i) {
    // "F" + "100" + "    TXT" gives the 11 bytes "F100    TXT"; names F100 to F115 and clusters 20
    // to 35 keep every entry distinct.
    std::string name = "F" + std::to_string(100 + i) + "    TXT";
    auto e = File(name.c_str(), 20 + i, 10);
    full.insert(full.end(), e.begin(), e.end());
  }
  EXPECT_EQ(Classify(full).kind, DirectorySectorClass::kFolderPart);
  EXPECT_EQ(Classify(full).entryCount, 16u);
}
