// Trees rebuilt from cards made by mkfs.exfat and written through
// exfat-fuse: intact, with deletions, quick-formatted, without boot regions.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "ExfatTreeHarness.h"
#include "TestSupport.h"
#include "fs/DirBuildCallback.h"
#include "fs/exfat/ExFATFileProperties.h"
#include "scan/BuildRootFileNode.h"
#include "scan/SearchCriteria.h"
#include "storage/DiskDev.h"

using namespace exfattest;
using namespace qm::exfat;

namespace {

std::string Sha256(const std::vector<uint8_t>& bytes) {
  qmtest::TempDir dir;
  const std::string path = dir.str() + "/bytes";
  qmtest::WriteFileBytes(path, bytes);
  return qmtest::Sha256OfFile(path);
}

std::string FixtureFile(const std::string& image, const std::string& name) {
  return (qmtest::FixtureDir(image) / name).string();
}

// Live files of a manifest (path, size, sha256 or "-", modified, accessed)
// are in the tree at their path with their size, times and bytes.
void ExpectLiveFiles(IStorageDev* device, const std::map<std::string, const CFileNode*>& paths,
                     const std::string& manifest, const std::string& prefix = "") {
  const auto rows = ReadTable(manifest);
  ASSERT_GE(rows.size(), 5u);
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 5u);
    SCOPED_TRACE(row[0]);
    const auto it = paths.find(prefix + row[0]);
    ASSERT_NE(it, paths.end()) << "missing";
    const IFileProperties* r = it->second->GetRecord();
    EXPECT_FALSE(r->IsDirectory());
    EXPECT_EQ(r->GetSize(), std::stoull(row[1]));
    EXPECT_EQ(r->GetModificationTime(), FileTime(row[3]));
    // Access times have no 10 ms part: two-second steps.
    EXPECT_EQ(r->GetAccessTime(), FileTimeFromUnix(std::stoll(row[4]) / 2 * 2));
    EXPECT_NE(r->GetCreationTime(), 0u);
    EXPECT_EQ(r->GetState() & (STATE_DELETED | STATE_DAMAGED), 0);
    EXPECT_EQ(r->GetValidFields(), 0xFFu);
    if (row[2] != "-") {
      EXPECT_EQ(Sha256(ReadByExtents(device, it->second)), row[2]);
    }
  }
}

}  // namespace

TEST(ExFATTree, IntactCardsComeBackWithNamesFoldersTimesAndBytes) {
  struct Case {
    const char* fixture;
    uint32_t clusterSectors;
    const char* label;
  };
  for (const Case& c : {Case{"exfat_intact", 8, "CAMERA"}, Case{"exfat_big", 256, "BIG"}}) {
    SCOPED_TRACE(c.fixture);
    std::string skip;
    const std::string image = qmtest::FixturePath(c.fixture, &skip);
    if (image.empty()) GTEST_SKIP() << skip;
    CDiskDev device(image);
    Scan scan = ScanImage(&device);
    CExFATSearchedPartitionInfo* p = scan.Best();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->bootSector, 0u);
    EXPECT_EQ(p->sectorCount, device.GetSectorCount());
    EXPECT_EQ(p->sectorsPerCluster, c.clusterSectors);
    EXPECT_EQ(p->evidenceFlags & 0x0F, 0x0Fu);  // both boot regions, FAT, root
    EXPECT_EQ(p->evidenceScore, 100);
    EXPECT_GE(p->matchedFolders, 3u);
    EXPECT_EQ(p->volumeLabel, Utf8ToWide(c.label));
    // The backup region read as a volume of its own finds nothing there.
    EXPECT_EQ(scan.partitions.size(), 1u);

    std::unique_ptr<CFileNode> root = BuildTree(scan, &device, p);
    ASSERT_TRUE(root);
    EXPECT_EQ(WideToUtf8(root->GetName()), "1 exFAT");
    EXPECT_EQ(root->GetFileSystemType(), FS_EXFAT);
    EXPECT_EQ(static_cast<CFileSystemNode*>(root.get())->GetLabel(), Utf8ToWide(c.label));
    const auto paths = Paths(root.get());
    ExpectLiveFiles(&device, paths, FixtureFile(image, "live.txt"));
    for (const auto& row : ReadTable(FixtureFile(image, "folders.txt"))) {
      const auto it = paths.find(row[0]);
      ASSERT_NE(it, paths.end()) << row[0];
      EXPECT_TRUE(it->second->IsFolder());
      EXPECT_EQ(it->second->GetRecord()->GetState(), 0);
    }
    // Nothing lost, nothing deleted.
    for (const auto& [path, node] : paths) {
      EXPECT_EQ(path.rfind("LOST DIR", 0), std::string::npos) << path;
      EXPECT_EQ(node->GetRecord()->GetState(), 0) << path;
    }
  }
}

TEST(ExFATTree, FileOver4GiBKeepsItsSizeAndClusters) {
  QM_FIXTURE(image, "exfat_big");
  CDiskDev device(image);
  Scan scan = ScanImage(&device, false);
  ASSERT_TRUE(scan.Best());
  std::unique_ptr<CFileNode> root = BuildTree(scan, &device, scan.Best());
  ASSERT_TRUE(root);
  const auto paths = Paths(root.get());
  const auto it = paths.find("Vidéos/Aufnahme.mp4");
  ASSERT_NE(it, paths.end());
  const uint64_t size = 4ull * 1024 * 1024 * 1024 + 131072;
  EXPECT_EQ(it->second->GetRecord()->GetSize(), size);
  // Written in one piece: one run of every cluster.
  IDataRunList* runs = it->second->GetRecord()->GetDataRunList();
  ASSERT_TRUE(runs);
  EXPECT_EQ(runs->RunCount(), 1u);
  EXPECT_EQ(ExtentClusters(it->second), size / 131072);
}

namespace {

// Deleted files of deleted.txt (path, size, sha256, modified, expectation)
// are in the tree at where (path) as deleted; "intact" ones with their
// bytes, "damaged" ones marked cut short with fewer clusters than their
// size needs.
void ExpectDeletedFiles(IStorageDev* device, const std::map<std::string, const CFileNode*>& paths,
                        const std::string& table, const std::function<std::string(const std::string&)>& where) {
  const auto rows = ReadTable(table);
  ASSERT_GE(rows.size(), 5u);
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 5u);
    SCOPED_TRACE(row[0]);
    const auto it = paths.find(where(row[0]));
    ASSERT_NE(it, paths.end()) << "missing";
    const IFileProperties* r = it->second->GetRecord();
    EXPECT_TRUE(r->GetState() & STATE_DELETED);
    EXPECT_EQ(r->GetSize(), std::stoull(row[1]));
    EXPECT_EQ(r->GetModificationTime(), FileTime(row[3]));
    if (row[4] == "intact") {
      EXPECT_FALSE(r->GetState() & STATE_DAMAGED);
      EXPECT_EQ(Sha256(ReadByExtents(device, it->second)), row[2]);
    } else {
      EXPECT_TRUE(r->GetState() & STATE_DAMAGED);
      uint64_t base = 0;
      int unit = 0;
      it->second->GetLocation(&base, &unit);
      EXPECT_LT(ExtentClusters(it->second) * unit * 512, r->GetSize());
    }
  }
}

}  // namespace

TEST(ExFATTree, DeletedFilesAndFoldersComeBackFromTheirClusters) {
  for (const char* fixture : {"exfat_deleted", "exfat_deleted_128k"}) {
    SCOPED_TRACE(fixture);
    std::string skip;
    const std::string image = qmtest::FixturePath(fixture, &skip);
    if (image.empty()) GTEST_SKIP() << skip;
    CDiskDev device(image);
    Scan scan = ScanImage(&device);
    ASSERT_TRUE(scan.Best());
    std::unique_ptr<CFileNode> root = BuildTree(scan, &device, scan.Best());
    ASSERT_TRUE(root);
    const auto paths = Paths(root.get());
    // Among the live files one written in pieces, which its FAT chain
    // gives back whole.
    ExpectLiveFiles(&device, paths, FixtureFile(image, "live.txt"));
    ExpectDeletedFiles(&device, paths, FixtureFile(image, "deleted.txt"), [](const std::string& p) { return p; });
    // The deleted folder is shown under its name, as deleted.
    const auto folder = paths.find("Urlaub Köln 2023");
    ASSERT_NE(folder, paths.end());
    EXPECT_TRUE(folder->second->IsFolder());
    EXPECT_TRUE(folder->second->GetRecord()->GetState() & STATE_DELETED);
  }
}

TEST(ExFATTree, QuickFormattedCardKeepsItsOldFoldersUnderLostDir) {
  for (const char* fixture : {"exfat_quickformat", "exfat_quickformat_128k"}) {
    SCOPED_TRACE(fixture);
    std::string skip;
    const std::string image = qmtest::FixturePath(fixture, &skip);
    if (image.empty()) GTEST_SKIP() << skip;
    CDiskDev device(image);
    Scan scan = ScanImage(&device);
    CExFATSearchedPartitionInfo* p = scan.Best();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->bootSector, 0u);
    EXPECT_EQ(p->volumeLabel, L"NEWCARD");
    // The old folders agree with the new volume's geometry.
    EXPECT_GT(p->matchedFolders, 0u);
    std::unique_ptr<CFileNode> root = BuildTree(scan, &device, p);
    ASSERT_TRUE(root);
    const auto paths = Paths(root.get());

    // The old top folders were named in the old root only: each became a
    // numbered folder under "LOST DIR" holding what was below it, names
    // and subfolders included. Every old file is deleted now.
    std::map<std::string, std::string> found;  // path below the top folder -> tree path
    for (const auto& [path, node] : paths) {
      if (path.rfind("LOST DIR/DIR", 0) != 0) continue;
      const size_t slash = path.find('/', 9);
      if (slash != std::string::npos) found[path.substr(slash + 1)] = path;
    }
    auto where = [&](const std::string& original) {
      const std::string below = original.substr(original.find('/') + 1);
      const auto it = found.find(below);
      return it == found.end() ? std::string("(not found) ") + below : it->second;
    };
    for (const auto& row : ReadTable(FixtureFile(image, "live.txt"))) {
      SCOPED_TRACE(row[0]);
      const auto it = paths.find(where(row[0]));
      ASSERT_NE(it, paths.end());
      const IFileProperties* r = it->second->GetRecord();
      EXPECT_TRUE(r->GetState() & STATE_DELETED);
      EXPECT_EQ(r->GetSize(), std::stoull(row[1]));
      EXPECT_EQ(r->GetModificationTime(), FileTime(row[3]));
      EXPECT_EQ(Sha256(ReadByExtents(&device, it->second)), row[2]);
      // The file written in pieces lost its chain with the FAT: its pieces
      // are the clusters from its first one that the other old files do
      // not hold.
      EXPECT_EQ((r->GetState() & STATE_REASSEMBLED) != 0, row[0] == "DOCS/In pieces.bin");
    }
    for (const auto& row : ReadTable(FixtureFile(image, "deleted.txt"))) {
      SCOPED_TRACE(row[0]);
      const auto it = paths.find(where(row[0]));
      ASSERT_NE(it, paths.end());
      // A later file of the old card took clusters of the damaged one:
      // its entry says so, though the new bitmap does not.
      EXPECT_EQ((it->second->GetRecord()->GetState() & STATE_DAMAGED) != 0, row[4] == "damaged");
      if (row[4] == "intact") {
        EXPECT_EQ(Sha256(ReadByExtents(&device, it->second)), row[2]);
      }
    }
    // The new root is empty.
    for (const CFileNode* c = root->GetFirstChild(); c; c = c->GetNextSibling()) {
      if (!IsRawFolder(c)) {
        EXPECT_EQ(WideToUtf8(c->GetName()), "LOST DIR");
      }
    }
  }
}

TEST(ExFATTree, CardWithoutBootRegionsIsPlacedByItsFolders) {
  QM_FIXTURE(original, "exfat_deleted");
  CDiskDev intact(original);
  Scan reference = ScanImage(&intact, false);
  ASSERT_TRUE(reference.Best());
  // Both boot regions (twelve sectors each) wiped.
  qmtest::TempDir dir;
  const std::string image = dir.str() + "/wiped.img";
  ASSERT_EQ(qmtest::RunCommand("cp --sparse=always '" + original + "' '" + image + "' && dd if=/dev/zero of='" + image +
                               "' bs=512 count=24 conv=notrunc status=none"),
            0);
  CDiskDev device(image);
  Scan scan = ScanImage(&device);
  CExFATSearchedPartitionInfo* p = scan.Best();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->unitBaseSector, reference.Best()->unitBaseSector);
  EXPECT_EQ(p->sectorsPerCluster, reference.Best()->sectorsPerCluster);
  EXPECT_EQ(p->evidenceFlags & kExfatBootEvidence, 0u);
  EXPECT_TRUE(p->evidenceFlags & EXFAT_EVIDENCE_FOLDER);
  // Its FAT and its root were found where the heap puts them.
  EXPECT_EQ(p->fatSector, reference.Best()->fatSector);
  EXPECT_EQ(p->rootCluster, reference.Best()->rootCluster);
  std::unique_ptr<CFileNode> root = BuildTree(scan, &device, p);
  ASSERT_TRUE(root);
  const auto paths = Paths(root.get());
  ExpectLiveFiles(&device, paths, FixtureFile(original, "live.txt"));
  ExpectDeletedFiles(&device, paths, FixtureFile(original, "deleted.txt"), [](const std::string& p) { return p; });
}

TEST(ExFATTree, BackupBootRegionStandsInForABrokenMainOne) {
  QM_FIXTURE(original, "exfat_intact");
  qmtest::TempDir dir;
  const std::string image = dir.str() + "/card.img";
  // A byte of the main boot sector's boot code changed: its checksum fails.
  ASSERT_EQ(qmtest::RunCommand("cp --sparse=always '" + original + "' '" + image +
                               "' && printf '\\x55' | dd of='" + image + "' bs=1 seek=200 conv=notrunc status=none"),
            0);
  CDiskDev device(image);
  Scan scan = ScanImage(&device, false);
  CExFATSearchedPartitionInfo* p = scan.Best();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->bootSector, 0u);
  EXPECT_EQ(p->evidenceFlags & kExfatBootEvidence, EXFAT_EVIDENCE_BACKUP_BOOT);
  EXPECT_EQ(p->evidenceScore, 50 + 46);
  std::unique_ptr<CFileNode> root = BuildTree(scan, &device, p);
  ASSERT_TRUE(root);
  ExpectLiveFiles(&device, Paths(root.get()), FixtureFile(original, "live.txt"));
}

namespace {

class CancellingCallback : public IDIRBuildCallback {
public:
  int BeginStage(const std::wstring&, uint64_t) override { return 0; }
  int Advance(uint64_t) override { return ++calls_ > 3 ? -1 : 0; }
  int SetProgress(uint64_t) override { return 0; }
  int EndStage() override { return 0; }
  int Poll() override { return calls_ > 3 ? -1 : 0; }
  std::wstring LoadText(int) override { return L"text"; }

private:
  int calls_ = 0;
};

}  // namespace

TEST(ExFATTree, CancelledBuildGivesNothing) {
  QM_FIXTURE(image, "exfat_intact");
  CDiskDev device(image);
  Scan scan = ScanImage(&device, false);
  ASSERT_TRUE(scan.Best());
  CancellingCallback cancel;
  EXPECT_EQ(BuildTree(scan, &device, scan.Best(), &cancel), nullptr);
}

TEST(ExFATTree, ScanOfACardRebuildsItsExfatVolumeAndFindsItsPhotosByDate) {
  QM_FIXTURE(image, "exfat_intact");
  CDiskDev device(image);
  // The card as the device list gives it: one exFAT volume at sector 0.
  const std::vector<PartitionEntry> entries{{FS_EXFAT, 0, device.GetSectorCount()}};
  ScanReport report;
  std::unique_ptr<CFileSystemNode> root(BuildRootFileNode(&device, nullptr, entries, ScanProgress{}, &report));
  ASSERT_TRUE(root);
  ASSERT_FALSE(report.partitions.empty());
  EXPECT_EQ(report.partitions[0].fileSystemType, FS_EXFAT);
  EXPECT_TRUE(report.partitions[0].rebuilt);
  CFileNode* volume = root->GetFirstChild();
  ASSERT_TRUE(volume);
  EXPECT_EQ(WideToUtf8(volume->GetName()), "1 exFAT");
  EXPECT_FALSE(volume->GetNextSibling());

  // The photos were taken within 200 seconds of 1680000000.
  for (CFileNode* n = root.get(); n;) {
    n->GetRecord()->SetCheckState(CHECK_NONE);
    if (n->GetFirstChild()) {
      n = n->GetFirstChild();
    } else {
      while (n && !n->GetNextSibling()) n = n->GetParent();
      if (n) n = n->GetNextSibling();
    }
  }
  static_cast<CFileSystemNode*>(volume)->RecomputeStatistics();
  SearchCriteria criteria;
  criteria.enabledParts = SEARCH_DATE;
  criteria.timeKind = SEARCH_MODIFIED;
  criteria.fromTime = FileTimeFromUnix(1680000000);
  criteria.toTime = FileTimeFromUnix(1680000200);
  ASSERT_TRUE(criteria.Compile());
  std::vector<CFileNode*> found;
  EXPECT_EQ(CollectMatches(volume, volume, criteria, found, true), 5u);
  uint64_t bytes = 0;
  for (const CFileNode* n : found) {
    EXPECT_EQ(WideToUtf8(n->GetName()).rfind("IMG_000", 0), 0u);
    bytes += n->GetRecord()->GetSize();
  }
  EXPECT_EQ(static_cast<CFileSystemNode*>(volume)->Statistics().checkedFiles, 5u);
  EXPECT_EQ(static_cast<CFileSystemNode*>(volume)->Statistics().checkedBytes, bytes);
}

TEST(ExFATTree, DeletedFileThatWasInPiecesComesBackWhole) {
  // The file written in pieces of the intact card, deleted as Windows does
  // (in-use bits and bitmap bits cleared, FAT chain left) and as Linux
  // drivers do (its FAT entries cleared too): by its chain, or by the free
  // clusters from its first one, which skip the files between its pieces.
  QM_FIXTURE(original, "exfat_intact");
  const std::string path = "DOCS/In pieces.bin";
  std::vector<DataRun> runs;
  uint64_t base = 0;
  int unit = 0;
  uint64_t fatSector = 0;
  {
    CDiskDev device(original);
    Scan scan = ScanImage(&device, false);
    ASSERT_TRUE(scan.Best());
    fatSector = scan.Best()->fatSector;
    std::unique_ptr<CFileNode> root = BuildTree(scan, &device, scan.Best());
    ASSERT_TRUE(root);
    const auto paths = Paths(root.get());
    ASSERT_TRUE(paths.count(path));
    const CFileNode* file = paths.at(path);
    ASSERT_GT(file->GetRecord()->GetDataRunList()->RunCount(), 1u);
    runs.assign(file->GetRecord()->GetDataRunList()->Runs().begin(), file->GetRecord()->GetDataRunList()->Runs().end());
    file->GetLocation(&base, &unit);
  }
  std::string sha;
  for (const auto& row : ReadTable(FixtureFile(original, "live.txt"))) {
    if (row[0] == path) sha = row[2];
  }
  const std::vector<uint8_t> intact = qmtest::ReadFileBytes(original);
  ASSERT_EQ(intact.size(), 64u * 1024 * 1024);
  // The set: its name entry holds the name; the stream and file entries
  // lie just before it.
  const std::u16string name = u"In pieces.bin";
  std::vector<uint8_t> needle{0xC1, 0x00};
  for (char16_t c : name) {
    needle.push_back(static_cast<uint8_t>(c));
    needle.push_back(static_cast<uint8_t>(c >> 8));
  }
  const auto at = std::search(intact.begin(), intact.end(), needle.begin(), needle.end());
  ASSERT_NE(at, intact.end());
  const size_t nameEntry = static_cast<size_t>(at - intact.begin());
  ASSERT_EQ(nameEntry % 32, 0u);

  for (const bool chainCleared : {false, true}) {
    SCOPED_TRACE(chainCleared ? "chain cleared" : "chain left");
    std::vector<uint8_t> img = intact;
    for (size_t e = nameEntry - 64; e <= nameEntry; e += 32) img[e] &= 0x7F;
    // The bitmap is the first cluster of the heap on cards made by
    // mkfs.exfat.
    for (const DataRun& r : runs) {
      for (uint64_t c = r.start; c < r.start + r.count; ++c) {
        img[base * 512 + c / 8] &= static_cast<uint8_t>(~(1u << (c % 8)));
        if (chainCleared) std::memset(img.data() + fatSector * 512 + (c + 2) * 4, 0, 4);
      }
    }
    qmtest::TempDir dir;
    const std::string image = dir.str() + "/deleted.img";
    qmtest::WriteFileBytes(image, img);
    CDiskDev device(image);
    Scan scan = ScanImage(&device, false);
    ASSERT_TRUE(scan.Best());
    std::unique_ptr<CFileNode> root = BuildTree(scan, &device, scan.Best());
    ASSERT_TRUE(root);
    const auto paths = Paths(root.get());
    ASSERT_TRUE(paths.count(path));
    EXPECT_EQ(paths.at(path)->GetRecord()->GetState(), chainCleared ? STATE_DELETED | STATE_REASSEMBLED : STATE_DELETED);
    EXPECT_EQ(Sha256(ReadByExtents(&device, paths.at(path))), sha);
  }
}
