// Fragmented files on cards whose FAT is gone (quick-formatted, wiped): the
// old folders say where each file began, and replaying the allocation puts
// the pieces together. Cards made by mkfs.fat and mtools: filled with small
// files, every other one deleted, photos and clips written into the holes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/WideText.h"
#include "fs/FileNode.h"
#include "fs/SearchBudget.h"
#include "partition/PartitionTableAnalyze.h"
#include "raw/check/JpegSecondPiece.h"
#include "scan/BuildRootFileNode.h"
#include "scan/ReadFileToMemory.h"
#include "scan/RecoveryJob.h"
#include "storage/DiskDev.h"

namespace fs = std::filesystem;

namespace {

// Files below node by name, "Raw Files" left out.
void FilesByName(CFileNode* node, std::multimap<std::string, CFileNode*>* out) {
  for (CFileNode* c = node->GetFirstChild(); c; c = c->GetNextSibling()) {
    if (c->GetFileSystemType() == FS_RAW) continue;
    if (c->IsFolder()) {
      FilesByName(c, out);
    } else {
      out->emplace(WideToUtf8(c->GetName()), c);
    }
  }
}

size_t CarvedFiles(CFileNode* node) {
  size_t n = 0;
  for (CFileNode* c = node->GetFirstChild(); c; c = c->GetNextSibling()) {
    n += c->IsFolder() ? CarvedFiles(c) : c->GetFileSystemType() == FS_RAW;
  }
  return n;
}

std::string Sha256Of(IStorageDev* device, CFileNode* node) {
  RecoveryJob job;
  job.device = device;
  std::vector<uint8_t> bytes;
  if (!ReadFileToMemory(job, node, &bytes)) return "unreadable";
  qmtest::TempDir dir;
  qmtest::WriteFileBytes(dir.str() + "/f", bytes);
  return qmtest::Sha256OfFile(dir.str() + "/f");
}

struct Wanted {
  std::string sha;
  std::string name;
};

// MANIFEST: "SHA256 SIZE PATH" per line.
std::vector<Wanted> ReadManifest(const fs::path& path) {
  std::vector<Wanted> out;
  std::ifstream in(path);
  std::string sha, size, cardPath;
  while (in >> sha >> size >> cardPath) out.push_back({sha, fs::path(cardPath).filename().string()});
  return out;
}

}  // namespace

TEST(Reassembly, FragmentedFilesOfFormattedAndWipedCardsComeBackWhole) {
  struct Card {
    const char* fixture;
    const char* image;  // beside the fixture's image; empty: that image
  };
  for (const Card& card : {Card{"card_formatted_fragmented", ""}, Card{"card_formatted_fragmented", "wiped.img"},
                           Card{"card_formatted_fragmented16", ""}}) {
    SCOPED_TRACE(std::string(card.fixture) + " " + card.image);
    std::string skip;
    std::string image = qmtest::FixturePath(card.fixture, &skip);
    if (image.empty()) GTEST_SKIP() << skip;
    const fs::path dir = qmtest::FixtureDir(image);
    if (*card.image) image = (dir / card.image).string();
    const std::vector<Wanted> wanted = ReadManifest(dir / "MANIFEST");
    ASSERT_GE(wanted.size(), 9u);

    CDiskDev disk(image);
    ASSERT_GT(disk.GetSectorCount(), 0u);
    std::vector<PartitionRecord> records;
    AnalysePartitionTable(&disk, records);
    std::vector<PartitionEntry> entries;
    for (const PartitionRecord& r : records) entries.push_back({r.fileSystemType, r.startSector, r.length});
    ScanReport report;
    std::unique_ptr<CFileSystemNode> root(BuildRootFileNode(&disk, nullptr, entries, ScanProgress{}, &report));
    ASSERT_TRUE(root);
    std::multimap<std::string, CFileNode*> files;
    FilesByName(root.get(), &files);

    size_t reassembled = 0;
    for (const Wanted& w : wanted) {
      SCOPED_TRACE(w.name);
      ASSERT_EQ(files.count(w.name), 1u);
      CFileNode* node = files.find(w.name)->second;
      EXPECT_EQ(Sha256Of(&disk, node), w.sha);
      const uint16_t state = node->GetRecord()->GetState();
      const IDataRunList* runs = node->GetRecord()->GetDataRunList();
      ASSERT_NE(runs, nullptr);
      // Flagged exactly when put together from more than one piece.
      EXPECT_EQ((state & STATE_REASSEMBLED) != 0, runs->RunCount() > 1);
      EXPECT_FALSE(state & STATE_DAMAGED);
      reassembled += runs->RunCount() > 1;
    }
    // Nearly all of them lie in several holes.
    EXPECT_GE(reassembled, wanted.size() - 2);
    EXPECT_EQ(CarvedFiles(root.get()), 0u) << "each photo is listed once, under its name";
  }
}

TEST(Reassembly, JpegInTwoPiecesWithoutAnEntryIsCarvedWhole) {
  QM_FIXTURE(image, "jpeg_two_pieces");
  const fs::path dir = qmtest::FixtureDir(image);
  CDiskDev disk(image);
  ASSERT_GT(disk.GetSectorCount(), 0u);
  ScanReport report;
  std::unique_ptr<CFileSystemNode> root(BuildRootFileNode(&disk, nullptr, {}, ScanProgress{}, &report));
  ASSERT_TRUE(root);
  std::vector<CFileNode*> carved;
  std::vector<CFileNode*> folders{root.get()};
  while (!folders.empty()) {
    CFileNode* folder = folders.back();
    folders.pop_back();
    for (CFileNode* c = folder->GetFirstChild(); c; c = c->GetNextSibling()) {
      (c->IsFolder() ? folders : carved).push_back(c);
    }
  }
  ASSERT_EQ(carved.size(), 2u);
  std::map<std::string, uint16_t> stateBySha;
  for (CFileNode* f : carved) stateBySha[Sha256Of(&disk, f)] = f->GetRecord()->GetState();
  // The photo in two pieces comes back whole and says it was put together;
  // the whole photo after it is as carved.
  const std::string split = qmtest::Sha256OfFile((dir / "photo.jpg").string());
  const std::string whole = qmtest::Sha256OfFile((dir / "other.jpg").string());
  ASSERT_EQ(stateBySha.count(split), 1u);
  ASSERT_EQ(stateBySha.count(whole), 1u);
  EXPECT_EQ(stateBySha[split], STATE_REASSEMBLED);
  EXPECT_EQ(stateBySha[whole], 0);
}

TEST(Reassembly, TwoPieceSearchStopsAtItsBudgetsAndOnCancel) {
  QM_FIXTURE(image, "jpeg_two_pieces");
  const fs::path dir = qmtest::FixtureDir(image);
  CDiskDev disk(image);
  ASSERT_GT(disk.GetSectorCount(), 0u);
  const uint64_t photoBytes = fs::file_size(dir / "photo.jpg");
  qm::raw::JpegPieceSearch search;
  search.startSector = 65536 / 512;
  search.carvedSize = photoBytes;
  search.maxBytes = 1 << 20;

  const qm::raw::JpegPieces whole = qm::raw::FindJpegSecondPiece(&disk, search);
  ASSERT_TRUE(whole.found);
  EXPECT_EQ(whole.firstSectors, 40960u / 512);
  EXPECT_EQ(whole.secondSector, (65536u + 40960 + 49152) / 512);
  EXPECT_EQ(whole.size, photoBytes);
  EXPECT_FALSE(whole.budgetReached);

  // The first piece decodes, the wrong units are turned away by their first
  // bytes, but the rest of the picture is more than the file may decode.
  qm::raw::JpegPieceSearch small = search;
  small.fileBytes = 48 << 10;
  const qm::raw::JpegPieces cut = qm::raw::FindJpegSecondPiece(&disk, small);
  EXPECT_FALSE(cut.found);
  EXPECT_TRUE(cut.budgetReached);

  // The scan's allowance spent: nothing is decoded at all.
  qm::SearchBudget spent;
  spent.Reset(0);
  qm::raw::JpegPieceSearch late = search;
  late.budget = &spent;
  const qm::raw::JpegPieces none = qm::raw::FindJpegSecondPiece(&disk, late);
  EXPECT_FALSE(none.found);
  EXPECT_TRUE(none.budgetReached);

  // What the search decodes is taken from the scan's allowance.
  qm::SearchBudget ample;
  ample.Reset(64 << 20);
  qm::raw::JpegPieceSearch counted = search;
  counted.budget = &ample;
  EXPECT_TRUE(qm::raw::FindJpegSecondPiece(&disk, counted).found);
  EXPECT_GE((64u << 20) - ample.Left(), photoBytes);

  qm::raw::JpegPieceSearch stopped = search;
  stopped.cancelled = [] { return true; };
  const qm::raw::JpegPieces cancelled = qm::raw::FindJpegSecondPiece(&disk, stopped);
  EXPECT_FALSE(cancelled.found);
  EXPECT_FALSE(cancelled.budgetReached);
}
