// How much of a file lies on unreadable sectors: by extent, only the
// file's own bytes (not the slack after its end), sparse runs never,
// resident files by their record's sector.
#include <gtest/gtest.h>

#include <memory>

#include "HandTree.h"
#include "scan/UnreadableBytes.h"
#include "storage/SectorRanges.h"

namespace {

struct Case {
  const char* name;
  std::vector<SectorRanges::Range> bad;
  uint64_t expected;
};

// A file of 10,000 bytes in units of 8 sectors from sector 1000: unit 0
// (sectors 1000-1007, bytes 0-4095), a sparse unit (bytes 4096-8191, on no
// sector), then units 5-6 (sectors 1040-1055) of which the file's last
// 1,808 bytes use 1040-1043, the last of them holding 272.
std::unique_ptr<CFileSystemNode> Volume(CFileNode** file) {
  std::unique_ptr<CFileSystemNode> fs(handtree::FileSystemRoot(L"1 FAT32", 1000, 8, FS_FAT32));
  auto runs = std::make_unique<CFATDataRunList>();
  runs->AppendRun({0, 1});
  runs->AppendRun({kSparseRunStart, 1});
  runs->AppendRun({5, 2});
  *file = handtree::File(fs.get(), L"F.JPG", 10000, std::move(runs));
  return fs;
}

}  // namespace

TEST(UnreadableBytes, CountsTheFilesOwnBytesOnUnreadableSectors) {
  const Case cases[] = {
      {"nothing unreadable", {}, 0},
      {"first unit", {{1000, 8}}, 4096},
      {"one sector of the first unit", {{1003, 1}}, 512},
      {"the last sector holds 272 of its bytes", {{1043, 1}}, 272},
      {"slack after the end", {{1044, 12}}, 0},
      {"the sparse unit's place on the disk", {{1008, 8}}, 0},
      {"before and after the file", {{990, 10}, {1056, 100}}, 0},
      {"everything but the sparse unit", {{0, 5000}}, 4096 + 1808},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFileNode* file = nullptr;
    auto fs = Volume(&file);
    SectorRanges bad;
    for (const auto& r : c.bad) bad.Add(r.first, r.count);
    EXPECT_EQ(qm::UnreadableBytes(file, bad), c.expected);
  }
}

TEST(UnreadableBytes, FoldersResidentFilesAndFilesWithoutExtents) {
  CFileNode* file = nullptr;
  auto fs = Volume(&file);
  SectorRanges bad;
  bad.Add(0, 100000);
  EXPECT_EQ(qm::UnreadableBytes(handtree::Folder(fs.get(), L"DCIM"), bad), 0u);
  EXPECT_EQ(qm::UnreadableBytes(handtree::File(fs.get(), L"NONE.TXT", 50, nullptr), bad), 0u);
  CFileNode* resident =
      handtree::File(fs.get(), L"SMALL.TXT", 300, std::make_unique<CResidentNTFSDataRunList>(2000, 0x98));
  EXPECT_EQ(qm::UnreadableBytes(resident, bad), 300u);
  SectorRanges elsewhere;
  elsewhere.Add(2001, 1);
  EXPECT_EQ(qm::UnreadableBytes(resident, elsewhere), 0u);
  EXPECT_EQ(qm::UnreadableBytes(nullptr, bad), 0u);
}
