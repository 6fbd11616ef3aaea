// Volumes no partition entry accounts for: wiped cards, partitions of types
// the table does not name, images cut short. The whole road, from the scan
// to the files' bytes, over images made by mkfs.fat, mtools, sfdisk and
// sgdisk.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FaultInjectingDev.h"
#include "TestSupport.h"
#include "app/WideText.h"
#include "fs/FileNode.h"
#include "fs/SearchedPartitionInfo.h"
#include "fs/fat/FATCandidates.h"
#include "partition/PartitionTableAnalyze.h"
#include "scan/BuildRootFileNode.h"
#include "scan/PartitionChoice.h"
#include "scan/ReadFileToMemory.h"
#include "scan/RecoveryJob.h"
#include "storage/DiskDev.h"
#include "storage/PartitionDevice.h"

namespace fs = std::filesystem;

namespace {

// state is copied from the record at the time the files are collected.
struct Found {
  CFileNode* node;
  uint16_t state;
};

// Every file below node by its path, "Raw Files" left out.
std::map<std::string, Found> Files(CFileNode* node, const std::string& prefix = "") {
  // The keys are paths joined by "/", such as "DCIM/100CANON/IMG_0001.JPG". A second file with the
  // same path replaces the first in the map.
  std::map<std::string, Found> out;
  for (CFileNode* c = node->GetFirstChild(); c; c = c->GetNextSibling()) {
    // An FS_RAW child is skipped along with everything below it, so carved files never enter the
    // map.
    if (c->GetFileSystemType() == FS_RAW) continue;
    const std::string path = prefix + WideToUtf8(c->GetName());
    if (c->IsFolder()) {
      auto below = Files(c, path + "/");
      out.insert(below.begin(), below.end());
    } else {
      out[path] = {c, c->GetRecord()->GetState()};
    }
  }
  return out;
}

// This is the counterpart of Files. It descends into every folder whatever its type and counts
// only the FS_RAW files.
size_t CarvedFiles(CFileNode* node) {
  size_t n = 0;
  for (CFileNode* c = node->GetFirstChild(); c; c = c->GetNextSibling()) {
    if (c->IsFolder()) {
      n += CarvedFiles(c);
    } else if (c->GetFileSystemType() == FS_RAW) {
      ++n;
    }
  }
  return n;
}

// Only direct children of the root that are file-system roots count, and the raw carving root is
// left out.
std::vector<CFileSystemNode*> Volumes(CFileNode* root) {
  std::vector<CFileSystemNode*> out;
  for (CFileNode* c = root->GetFirstChild(); c; c = c->GetNextSibling()) {
    if (c->IsFileSystemRoot() && c->GetFileSystemType() != FS_RAW) out.push_back(static_cast<CFileSystemNode*>(c));
  }
  return out;
}

// The helper can only hash a file, so the bytes go through a temporary one. The file is removed
// when dir goes out of scope.
std::string Sha256(const std::vector<uint8_t>& bytes) {
  qmtest::TempDir dir;
  const std::string path = dir.str() + "/f";
  qmtest::WriteFileBytes(path, bytes);
  return qmtest::Sha256OfFile(path);
}

// A failed read is recorded as a test failure, but whatever bytes were read, possibly none, are
// still returned. The hash comparison after it then fails as well.
std::vector<uint8_t> Contents(IStorageDev* device, CFileNode* node) {
  RecoveryJob job;
  job.device = device;
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(ReadFileToMemory(job, node, &bytes)) << WideToUtf8(node->GetName());
  return bytes;
}

// Lines of a fixture's list, split at tabs.
std::vector<std::vector<std::string>> ReadList(const fs::path& path) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::istringstream parts(line);
    std::string f;
    while (std::getline(parts, f, '\t')) fields.push_back(f);
    rows.push_back(fields);
  }
  return rows;
}

// The analyser's records are cut down to type, start and length, the form that BuildRootFileNode
// and ChoosePartitions take.
std::vector<PartitionEntry> EntriesOf(IStorageDev* disk) {
  std::vector<PartitionRecord> records;
  AnalysePartitionTable(disk, records);
  std::vector<PartitionEntry> entries;
  for (const PartitionRecord& r : records) entries.push_back({r.fileSystemType, r.startSector, r.length});
  return entries;
}

// A deleted 8.3 name as the tree shows it: restored where the folder has
// names of the same pattern, else with "#".
std::string ShownName(const std::string& path, bool restored) {
  if (restored) return path;
  const size_t slash = path.rfind('/');
  std::string shown = path;
  // Only the first character of the last component is replaced: "MISC/NOTES.TXT" becomes
  // "MISC/#OTES.TXT". Without a slash, the first character of the whole path is replaced.
  shown[slash == std::string::npos ? 0 : slash + 1] = '#';
  return shown;
}

}  // namespace

// Each of the two cards is checked the same way: the fixture image and its copy with 32 KiB
// clusters, each with its own geometry file.
TEST(LostVolumes, WipedCardsShowTheirFoldersOriginalNamesAndBytes) {
  QM_FIXTURE(image, "fat32_wiped_cards");
  const fs::path dir = qmtest::FixtureDir(image);
  const auto files = ReadList(dir / "files.txt");
  ASSERT_EQ(files.size(), 14u);
  struct Card {
    std::string image;
    std::string geometry;
  };
  for (const Card& card : {Card{image, "geometry.txt"}, Card{(dir / "card32k.img").string(), "geometry32k.txt"}}) {
    SCOPED_TRACE(card.geometry);
    uint64_t dataStart = 0;
    uint32_t clusterSectors = 0;
    // The geometry file holds the first sector of the data area, then the sectors per cluster,
    // separated by whitespace.
    std::ifstream(dir / card.geometry) >> dataStart >> clusterSectors;
    CDiskDev disk(card.image);
    ASSERT_GT(disk.GetSectorCount(), 0u);
    const std::vector<PartitionEntry> entries = EntriesOf(&disk);
    // With no entries, any volume found must come from the search for volumes no entry accounts
    // for.
    EXPECT_TRUE(entries.empty()) << "the table is gone";
    ScanReport report;
    std::unique_ptr<CFileSystemNode> root(BuildRootFileNode(&disk, nullptr, entries, ScanProgress{}, &report));
    ASSERT_TRUE(root);

    // Its data start and cluster size must match what the fixture recorded, which shows the volume
    // was rebuilt and not guessed.
    const auto lost = std::find_if(report.partitions.begin(), report.partitions.end(),
                                   [](const FoundPartition& p) { return p.lost; });
    ASSERT_NE(lost, report.partitions.end());
    EXPECT_TRUE(lost->rebuilt);
    EXPECT_EQ(lost->fileSystemType, FS_FAT32);
    EXPECT_EQ(lost->unitBaseSector, dataStart);
    EXPECT_EQ(lost->sectorsPerCluster, clusterSectors);
    const std::vector<CFileSystemNode*> volumes = Volumes(root.get());
    ASSERT_EQ(volumes.size(), 1u);
    // The label must name the very boot sector that the report gives.
    EXPECT_EQ(volumes[0]->GetLabel(), L"Lost FAT32 volume at sector " + std::to_wstring(lost->bootSector));

    const std::map<std::string, Found> found = Files(volumes[0]);
    // Equal counts mean that no listed file is missing and no extra file appears.
    EXPECT_EQ(found.size(), files.size());
    for (const auto& row : files) {
      const std::string& path = row[0];
      // The fields of files.txt are path, size, SHA-256 and a deleted flag of "1".
      const bool deleted = row[3] == "1";
      // Of the deleted 8.3 names, NOTES.TXT has no name of its pattern
      // beside it; the photos have theirs.
      const bool restorable = deleted && path != "MISC/NOTES.TXT";
      const std::string shown = deleted ? ShownName(path, restorable) : path;
      SCOPED_TRACE(shown);
      const auto it = found.find(shown);
      ASSERT_NE(it, found.end());
      // STATE_DELETED must be set only on deleted files, and STATE_NAME_RESTORED only where the
      // name could be restored.
      EXPECT_EQ((it->second.state & STATE_DELETED) != 0, deleted);
      EXPECT_EQ((it->second.state & STATE_NAME_RESTORED) != 0, restorable);
      EXPECT_EQ(it->second.node->GetRecord()->GetSize(), std::stoull(row[1]));
      EXPECT_EQ(Sha256(Contents(&disk, it->second.node)), row[2]);
    }
    // A carved copy would list the same photo a second time.
    EXPECT_EQ(CarvedFiles(root.get()), 0u) << "the photos are listed once, under their names";
  }
}

// The three images hold the same FAT32 volume at sector 2048 under different partition types. Each
// must be taken from its entry, and none may be flagged lost.
TEST(LostVolumes, FatOnALinuxTypedPartitionIsRebuiltLikeOnAWindowsOne) {
  QM_FIXTURE(image, "gpt_linux_fat32");
  const fs::path dir = qmtest::FixtureDir(image);
  const auto live = ReadList(dir / "live.txt");
  ASSERT_EQ(live.size(), 4u);
  std::map<std::string, std::map<std::string, Found>> trees;
  for (const char* name : {"gpt_linux_fat32.img", "gpt0700.img", "mbr83.img"}) {
    SCOPED_TRACE(name);
    CDiskDev disk((dir / name).string());
    ASSERT_GT(disk.GetSectorCount(), 0u);
    const std::vector<PartitionEntry> entries = EntriesOf(&disk);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].fileSystemType, FS_FAT32);
    EXPECT_EQ(entries[0].startSector, 2048u);
    ScanReport report;
    std::unique_ptr<CFileSystemNode> root(BuildRootFileNode(&disk, nullptr, entries, ScanProgress{}, &report));
    ASSERT_TRUE(root);
    const std::vector<CFileSystemNode*> volumes = Volumes(root.get());
    ASSERT_EQ(volumes.size(), 1u);
    for (const FoundPartition& p : report.partitions) EXPECT_FALSE(p.lost);
    auto& tree = trees[name];
    tree = Files(volumes[0]);
    for (const auto& row : live) {
      SCOPED_TRACE(row[0]);
      ASSERT_TRUE(tree.count(row[0]));
      // A live file has state 0: it is not deleted, not restored and not damaged.
      EXPECT_EQ(tree[row[0]].state, 0);
      EXPECT_EQ(Sha256(Contents(&disk, tree[row[0]].node)), row[2]);
    }
    // The deleted photo, named from its neighbours.
    ASSERT_TRUE(tree.count("DCIM/100CANON/IMG_0103.JPG"));
    EXPECT_EQ(tree["DCIM/100CANON/IMG_0103.JPG"].state, STATE_DELETED | STATE_NAME_RESTORED);
  }
  // The nodes differ from image to image, so only paths and their states are compared.
  const auto shape = [](const std::map<std::string, Found>& tree) {
    std::map<std::string, uint16_t> out;
    for (const auto& [path, f] : tree) out[path] = f.state;
    return out;
  };
  EXPECT_EQ(shape(trees["gpt_linux_fat32.img"]), shape(trees["gpt0700.img"]));
  EXPECT_EQ(shape(trees["gpt_linux_fat32.img"]), shape(trees["mbr83.img"]));
}

TEST(LostVolumes, ImageCutShortKeepsTheFilesOfItsFirstPart) {
  QM_FIXTURE(image, "fat32_cut");
  const fs::path dir = qmtest::FixtureDir(image);
  CDiskDev cut((dir / "cut.img").string());
  const uint64_t sectors = cut.GetSectorCount();
  // The image holds 40 percent of 300 × 2048 sectors, that is 245760 sectors.
  ASSERT_EQ(sectors, 300u * 2048 * 40 / 100);
  // The wrapper records every read, so the last check can show that no read reached past the
  // image.
  qmtest::CFaultInjectingDev watched(&cut);
  const std::vector<PartitionEntry> entries = EntriesOf(&watched);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].fileSystemType, FS_FAT32);
  ScanReport report;
  std::unique_ptr<CFileSystemNode> root(BuildRootFileNode(&watched, nullptr, entries, ScanProgress{}, &report));
  ASSERT_TRUE(root);
  const std::vector<CFileSystemNode*> volumes = Volumes(root.get());
  ASSERT_EQ(volumes.size(), 1u);
  EXPECT_EQ(volumes[0]->GetFileSystemType(), FS_FAT32);
  const std::map<std::string, Found> found = Files(volumes[0]);
  for (const auto& row : ReadList(dir / "live.txt")) {
    SCOPED_TRACE(row[0]);
    const uint64_t size = std::stoull(row[1]);
    const uint64_t kept = std::stoull(row[3]);
    const auto it = found.find(row[0]);
    // The fourth field of live.txt is how many bytes of the file lie inside the cut image: none,
    // all of them, or part.
    if (kept == 0) {
      EXPECT_EQ(it, found.end()) << "nothing of it is in the image";
      continue;
    }
    ASSERT_NE(it, found.end());
    const std::vector<uint8_t> bytes = Contents(&watched, it->second.node);
    if (kept == size) {
      EXPECT_EQ(it->second.state, 0);
      EXPECT_EQ(Sha256(bytes), row[2]);
      continue;
    }
    // A file partly kept is flagged damaged. It still has its full size, and its kept prefix must
    // match the original byte for byte.
    EXPECT_EQ(it->second.state, STATE_DAMAGED);
    const std::vector<uint8_t> original = qmtest::ReadFileBytes((dir / "src" / row[0]).string());
    ASSERT_EQ(bytes.size(), original.size());
    EXPECT_TRUE(std::equal(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(kept), bytes.begin()));
    uint64_t clusters = 0;
    for (const DataRun& r : it->second.node->GetRecord()->GetDataRunList()->Runs()) clusters += r.count;
    // The extents are cut at the end of the image. At 8 sectors of 512 bytes per cluster, 3
    // clusters left must match 12288 kept bytes.
    EXPECT_EQ(clusters * 8 * 512, kept) << "the extents stop at the end of the image";
  }
  // Each read's first sector plus its count must stay within the image's sector count.
  for (const auto& read : watched.Reads()) EXPECT_LE(read.first + read.count, sectors);
}

// ChoosePartitions picks the candidates that match entries. ChooseLostVolumes then picks from the
// ranked list given those entries and that choice.
TEST(LostVolumes, ChoiceOfVolumesNoEntryAccountsFor) {
  struct Candidate {
    uint64_t boot;
    uint64_t sectors;
    uint32_t flags;
  };
  const uint32_t folder = FAT_EVIDENCE_FOLDER;
  // A FAT32 boot sector and a first FAT are evidence a candidate can carry, whether the boot
  // sector is the primary or the backup copy. Found folders are evidence alone.
  const uint32_t backup = FAT_EVIDENCE_FAT32_BACKUP_BOOT | FAT_EVIDENCE_FIRST_FAT;
  const uint32_t primary = FAT_EVIDENCE_FAT32_BOOT | FAT_EVIDENCE_FIRST_FAT;
  struct Case {
    const char* what;
    std::vector<Candidate> ranked;  // best first
    std::vector<PartitionEntry> entries;
    // chosenByEntries and lost hold indices into ranked, for the result of each call.
    std::vector<size_t> chosenByEntries;
    std::vector<size_t> lost;
  };
  const Case cases[] = {
      {"wiped table: the volume from its folders", {{8223, 600000, folder}}, {}, {}, {0}},
      {"wiped table: a boot sector not at sector 0", {{8192, 600000, primary}}, {}, {}, {0}},
      {"a backup boot sector where an unrecognised entry starts", {{2048, 90000, backup}}, {{FS_UNKNOWN, 2048, 90000}}, {}, {0}},
      {"a boot sector where an entry starts is that entry's", {{2048, 90000 - 200, primary}}, {{FS_FAT32, 2048, 90000}}, {}, {}},
      {"inside a recognised file system", {{4000, 10000, folder}}, {{FS_EXFAT, 2048, 90000}}, {}, {}},
      {"overlapping a rebuilt volume", {{2048, 90000, primary}, {3000, 20000, folder}}, {{FS_FAT32, 2048, 90000}}, {0}, {}},
      {"in the free space beside a rebuilt volume", {{2048, 90000, primary}, {100000, 20000, folder}}, {{FS_FAT32, 2048, 90000}}, {0}, {1}},
      {"two lost volumes that overlap: the better one", {{8223, 600000, folder}, {9000, 599000, backup}}, {}, {}, {0}},
  };
  // Every read of this disk fails, so the expected choices must follow from the candidates' fields
  // and the entries alone.
  struct NullDisk : IStorageDev {
    bool ReadSectors(void*, uint64_t, uint64_t) override { return false; }
    uint64_t GetSectorCount() override { return 700000; }
    int GetDeviceType() override { return DEVICE_DISK; }
  } disk;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // owned keeps the candidates alive while ranked holds their raw pointers in the same order.
    // That is why index i in a case means ranked[i].
    std::vector<std::unique_ptr<CFATSearchedPartitionInfo>> owned;
    std::vector<CSearchedPartitionInfo*> ranked;
    for (const Candidate& k : c.ranked) {
      auto p = std::make_unique<CFATSearchedPartitionInfo>();
      p->fileSystemType = FS_FAT32;
      p->bootSector = k.boot;
      p->sectorCount = k.sectors;
      p->evidenceFlags = k.flags;
      ranked.push_back(p.get());
      owned.push_back(std::move(p));
    }
    const std::vector<CSearchedPartitionInfo*> chosen = ChoosePartitions(ranked, &disk, nullptr, c.entries);
    std::vector<CSearchedPartitionInfo*> expectedChosen;
    for (size_t i : c.chosenByEntries) expectedChosen.push_back(ranked[i]);
    // An ASSERT here stops the test, so ChooseLostVolumes is never checked against a wrong choice.
    ASSERT_EQ(chosen, expectedChosen);
    std::vector<CSearchedPartitionInfo*> expectedLost;
    for (size_t i : c.lost) expectedLost.push_back(ranked[i]);
    EXPECT_EQ(qm::ChooseLostVolumes(ranked, &disk, nullptr, c.entries, chosen), expectedLost);
  }

  // A partition scanned on its own: its record is the entry.
  auto folderMade = std::make_unique<CFATSearchedPartitionInfo>();
  folderMade->fileSystemType = FS_FAT32;
  folderMade->bootSector = 31;
  folderMade->sectorCount = 65000;
  folderMade->evidenceFlags = folder;
  // A window of 65536 sectors from sector 2048 of the null disk. The entries below describe the
  // window itself, starting at its sector 0.
  CPartitionDevice window(&disk, 2048, 65536);
  const std::vector<CSearchedPartitionInfo*> ranked{folderMade.get()};
  const PartitionEntry unknown{FS_UNKNOWN, 0, 65536};
  // Inside an entry of unknown type, the volume found from its folders is lost. Inside an entry
  // recognised as NTFS, nothing is.
  EXPECT_EQ(qm::ChooseLostVolumes(ranked, &window, &unknown, {}, {}), ranked);
  const PartitionEntry recognised{FS_NTFS, 0, 65536};
  EXPECT_TRUE(qm::ChooseLostVolumes(ranked, &window, &recognised, {}, {}).empty());
}
