/*
 * Scans disk images and hand-built trees end to end, then checks the tree the scan builds and what
 * recovery writes from it. Each test drives BuildRootFileNode, ChoosePartitions,
 * PruneZeroSizeFiles, AddAlternativeCopies or CreateScanEngines directly, often through a
 * CFaultInjectingDev that fails chosen sectors. Recovery always follows the same order: tick with
 * SetCheckState, run RecoverCheckedTree into a temporary folder, then compare the written bytes
 * with the fixture's originals. The two helpers flatten a tree into comparable values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "FaultInjectingDev.h"
#include "HandTree.h"
#include "TestSupport.h"
#include "app/WideText.h"
#include "fs/FileNode.h"
#include "fs/FileSystemSearchController.h"
#include "fs/FileSystemTypes.h"
#include "fs/ScanOptions.h"
#include "fs/SearchedPartitionInfo.h"
#include "raw/FileTypeTable.h"
#include "scan/AlternativeCopies.h"
#include "scan/BuildRootFileNode.h"
#include "scan/PartitionChoice.h"
#include "scan/PruneZeroSizeFiles.h"
#include "scan/RecoverCheckedTree.h"
#include "scan/RecoveryJob.h"
#include "scan/ScanEngines.h"
#include "storage/DiskDev.h"
#include "storage/PartitionDevice.h"

namespace fs = std::filesystem;
using namespace handtree;

namespace {

// "path -> size" of every file below node.
std::map<std::string, uint64_t> Files(CFileNode* node, const std::string& prefix = "") {
  // Only files get entries; a folder adds just its path prefix, so an empty folder leaves no
  // trace. Two files with the same path overwrite each other here, and the recursive insert keeps
  // the entry already present, so duplicates shrink the count.
  std::map<std::string, uint64_t> out;
  for (CFileNode* c = node->GetFirstChild(); c; c = c->GetNextSibling()) {
    std::string path = prefix + WideToUtf8(c->GetName());
    if (c->IsFolder()) {
      auto below = Files(c, path + "/");
      out.insert(below.begin(), below.end());
    } else {
      out[path] = c->GetRecord()->GetSize();
    }
  }
  return out;
}

// Direct children only, in sibling order, so comparisons against it check order as well as names.
std::vector<std::wstring> ChildNames(CFileNode* node) {
  std::vector<std::wstring> out;
  for (CFileNode* c = node->GetFirstChild(); c; c = c->GetNextSibling()) out.push_back(c->GetName());
  return out;
}

}  // namespace

// No partition entries are passed, so nothing but the signature search can find files, and the
// root must hold a single carved-files volume.
TEST(ScanRoad, CardWithoutFileSystemHoldsOnlyRawFiles) {
  QM_FIXTURE(image, "scan_raw_only");
  const fs::path dir = qmtest::FixtureDir(image);
  CDiskDev device(image);
  ASSERT_GT(device.GetSectorCount(), 0u);
  ScanReport report;
  std::unique_ptr<CFileSystemNode> root(BuildRootFileNode(&device, nullptr, {}, ScanProgress{}, &report));
  ASSERT_TRUE(root);
  EXPECT_FALSE(report.cancelled);
  EXPECT_STREQ(root->GetName(), L"Root");
  ASSERT_EQ(ChildNames(root.get()), std::vector<std::wstring>{L"Raw Files"});
  CFileSystemNode* raw = static_cast<CFileSystemNode*>(root->GetFirstChild());
  EXPECT_EQ(raw->GetFileSystemType(), 6);

  // Every carved file comes back with its bytes; they are named in the
  // order of their sectors.
  auto files = Files(raw);
  ASSERT_EQ(files.size(), 4u) << ::testing::PrintToString(files);
  EXPECT_EQ(root->Statistics().files, 4u);
  // Ticking the root fully checks every node below it before recovery; the test expects
  // RecoverCheckedTree to return 1 for this volume.
  root->SetCheckState(root.get(), false, CHECK_FULL);
  qmtest::TempDir target;
  RecoveryJob job;
  job.device = &device;
  ASSERT_EQ(RecoverCheckedTree(job, raw, target.str()), 1);
  // Multisets compare contents whatever the written names or order, yet still keep duplicates, so
  // two identical files must both be written.
  std::multiset<std::vector<uint8_t>> written, originals;
  for (auto& e : fs::recursive_directory_iterator(job.createdFolder)) {
    if (e.is_regular_file()) written.insert(qmtest::ReadFileBytes(e.path().string()));
  }
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.png"}) {
    originals.insert(qmtest::ReadFileBytes((dir / "orig" / name).string()));
  }
  EXPECT_TRUE(written == originals);

  // Ticking one photo counts it once at the root; unticking "Root" clears
  // every counter again.
  root->SetCheckState(root.get(), false, CHECK_NONE);
  // Carved files may sit in type folders, so this descends through first children until it reaches
  // a file.
  CFileNode* photo = raw->GetFirstChild();
  while (photo && photo->IsFolder()) photo = photo->GetFirstChild();
  ASSERT_TRUE(photo);
  root->SetCheckState(photo, false, 3);
  // The ticked photo alone is counted in the volume's checked totals, and the root turns partial
  // because only part of the tree below it is ticked.
  EXPECT_EQ(raw->Statistics().checkedFiles, 1u);
  EXPECT_EQ(raw->Statistics().checkedBytes, photo->GetRecord()->GetSize());
  EXPECT_EQ(root->GetRecord()->GetCheckState(), CHECK_PARTIAL);
  root->SetCheckState(root.get(), false, CHECK_NONE);
  EXPECT_EQ(raw->Statistics().checkedFiles, 0u);
  EXPECT_EQ(root->Statistics().checkedFiles, 0u);
  EXPECT_EQ(photo->GetRecord()->GetCheckState(), CHECK_NONE);
}

// The expected result follows from the three entries: ranked[0] is kept though 100 sectors short,
// while ranked[3], 129 short, is dropped. ranked[4], 128 long, is kept. ranked[2] has the wrong
// type, and ranked[5] and ranked[6] start where no entry starts. Ranking order is kept in the
// result.
TEST(ScanRoad, PartitionsAreChosenByTypeStartAndSize) {
  auto found = [](int type, uint64_t boot, uint64_t count) {
    auto p = std::make_unique<CSearchedPartitionInfo>();
    p->fileSystemType = type;
    p->bootSector = boot;
    p->sectorCount = count;
    return p;
  };
  // Ranked best first.
  std::vector<std::unique_ptr<CSearchedPartitionInfo>> parts;
  parts.push_back(found(2, 2048, 100000 - 100));  // 0: 100 shorter than its entry
  parts.push_back(found(2, 2048, 100000));        // 1: exact
  parts.push_back(found(1, 2048, 100000));        // 2: other file system
  parts.push_back(found(2, 200000, 50000 - 129)); // 3: 129 shorter
  parts.push_back(found(3, 300000, 50000 + 128)); // 4: 128 longer
  parts.push_back(found(2, 4096, 100000));        // 5: found elsewhere
  parts.push_back(found(2, 0, 65536 + 50));       // 6: at sector 0
  std::vector<CSearchedPartitionInfo*> ranked;
  for (auto& p : parts) ranked.push_back(p.get());
  std::vector<PartitionEntry> entries = {{2, 2048, 100000}, {2, 200000, 50000}, {3, 300000, 50000}};

  // Every read fails, so the choice can rest only on the ranked records, the entries and the
  // device size; 400000 sectors covers every entry.
  struct NullDevice : IStorageDev {
    explicit NullDevice(uint64_t n) : n(n) {}
    bool ReadSectors(void*, uint64_t, uint64_t) override { return false; }
    uint64_t GetSectorCount() override { return n; }
    int GetDeviceType() override { return DEVICE_DISK; }
    uint64_t n;
  } disk(400000);
  auto chosen = ChoosePartitions(ranked, &disk, nullptr, entries);
  EXPECT_EQ(chosen, (std::vector<CSearchedPartitionInfo*>{ranked[0], ranked[1], ranked[4]}));

  // A partition or volume: the best of the chosen type at sector 0 with
  // the device's size, and only that one.
  CPartitionDevice window(&disk, 0, 65536);
  PartitionEntry fat32{2, 0, 65536};
  EXPECT_EQ(ChoosePartitions(ranked, &window, &fat32, {}), std::vector<CSearchedPartitionInfo*>{ranked[6]});
  PartitionEntry ntfs{3, 0, 65536};
  EXPECT_TRUE(ChoosePartitions(ranked, &window, &ntfs, {}).empty());
  EXPECT_EQ(ChoosePartitions(ranked, &window, nullptr, {}), std::vector<CSearchedPartitionInfo*>{ranked[6]});
}

// Only the first partition, 100 sectors short, is within tolerance; the second, 129 short, must
// still be reported as found but not rebuilt.
TEST(ScanRoad, WholeDiskRebuildsAPartitionShorterThanItsEntryOnlyWithinTolerance) {
  QM_FIXTURE(image, "scan_whole_disk");
  CDiskDev device(image);
  ASSERT_GT(device.GetSectorCount(), 0u);
  // The device list's entries: two FAT16 partitions of 49,152 sectors whose
  // file systems end 100 and 129 sectors early.
  const std::vector<PartitionEntry> entries = {{FS_FAT16, 2048, 49152}, {FS_FAT16, 53248, 49152}};
  ScanReport report;
  std::unique_ptr<CFileSystemNode> root(BuildRootFileNode(&device, nullptr, entries, ScanProgress{}, &report));
  ASSERT_TRUE(root);
  bool firstRebuilt = false, secondFound = false, secondRebuilt = false;
  for (const FoundPartition& p : report.partitions) {
    if (p.fileSystemType != FS_FAT16) continue;
    // The rebuilt first file system is matched by its own length, 49152 - 100 = 49052 sectors, not
    // by its entry's.
    if (p.bootSector == 2048 && p.sectorCount == 49152 - 100) firstRebuilt |= p.rebuilt;
    if (p.bootSector == 53248) {
      secondFound = true;
      secondRebuilt |= p.rebuilt;
    }
  }
  EXPECT_TRUE(firstRebuilt);
  EXPECT_TRUE(secondFound) << "the second file system is found, only not rebuilt";
  EXPECT_FALSE(secondRebuilt);

  // One FAT16 tree, holding the first partition's photo.
  std::vector<CFileNode*> volumes;
  // Only FAT16 roots count, so a tree for the unrebuilt second partition would make this more than
  // one.
  for (CFileNode* c = root->GetFirstChild(); c; c = c->GetNextSibling()) {
    if (c->IsFileSystemRoot() && c->GetFileSystemType() == FS_FAT16) volumes.push_back(c);
  }
  ASSERT_EQ(volumes.size(), 1u) << ::testing::PrintToString(ChildNames(root.get()));
  bool photo = false;
  for (const auto& [path, size] : Files(volumes[0])) {
    std::string lower = path;
    // Names are lowered so the match holds whatever case the volume stores; the size must equal
    // the fixture file's.
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    photo |= lower == "one.jpg" && size == fs::file_size(qmtest::FixtureDir(image) / "one.jpg");
  }
  EXPECT_TRUE(photo) << ::testing::PrintToString(Files(volumes[0]));
}

// Zero-size files go at every depth, including the top, while folders stay even when pruning
// leaves them empty.
TEST(ScanRoad, ZeroSizeFilesArePrunedAndFoldersStay) {
  std::unique_ptr<CFileSystemNode> root(FileSystemRoot(L"Root", 0, 0, 7));
  CFileNode* folder = Folder(root.get(), L"DCIM");
  File(folder, L"empty-deleted.jpg", 0, nullptr)->GetRecord();
  File(folder, L"kept.jpg", 10, nullptr);
  CFileNode* emptyOnly = Folder(root.get(), L"EMPTY");
  File(emptyOnly, L"zero.txt", 0, nullptr);
  File(root.get(), L"zero-at-top.txt", 0, nullptr);
  PruneZeroSizeFiles(root.get());
  EXPECT_EQ(ChildNames(root.get()), (std::vector<std::wstring>{L"DCIM", L"EMPTY"}));
  EXPECT_EQ(ChildNames(folder), std::vector<std::wstring>{L"kept.jpg"});
  EXPECT_TRUE(ChildNames(emptyOnly).empty());
}

// a.jpg's start cluster 0x46 maps to sector 0x1004 + 8 * 0x46 = 0x1234. The JPEGs carved at
// 0x31234 and 0x51234 share those low 16 bits, giving two copies, and 0x41234 has another type.
// here.jpg's cluster 0x2000 maps to 0x11004, where a JPEG was carved, so 0x21004 is not taken as
// its copy. live.jpg is not deleted and gets none.
TEST(ScanRoad, DeletedFat32FileGetsCopiesWhereItsTypeWasCarved) {
  CSearchedPartitionInfo partition;
  partition.fileSystemType = 2;
  partition.sectorsPerCluster = 8;
  partition.unitBaseSector = 0x1004;
  partition.bootSector = 0;
  partition.sectorCount = 0x100000;
  CRawFileSet carved;
  auto add = [&](uint64_t sector, int32_t type) {
    auto info = std::make_unique<CRawFileInfo>();
    info->startSector = sector;
    info->fileType = type;
    carved.Insert(std::move(info));
  };
  const int32_t jpeg = GetFileTypeTable().CodeFromExtension(L"JPG");
  add(0x31234, jpeg);  // the same low 16 bits as a.jpg's expected start
  add(0x51234, jpeg);
  add(0x41234, jpeg + 1);  // another type
  add(0x11004, jpeg);      // where here.jpg starts: the entry is confirmed
  add(0x21004, jpeg);      // so this one is no copy of it

  std::unique_ptr<CFileSystemNode> fat(FileSystemRoot(L"1 FAT32", 0x1004, 8, 2));
  // a.jpg: deleted, expected at 0x1004 + 8 * 0x46 = 0x1234.
  auto runs = std::make_unique<CFATDataRunList>();
  runs->AddRun(0x46, 2);
  CFileNode* a = File(fat.get(), L"a.jpg", 5000, std::move(runs));
  static_cast<CCommonFileProperties*>(a->GetRecord())->SetState(STATE_DELETED);
  auto liveRuns = std::make_unique<CFATDataRunList>();
  liveRuns->AddRun(0x46, 2);
  File(fat.get(), L"live.jpg", 5000, std::move(liveRuns));  // not deleted: no copies
  auto confirmedRuns = std::make_unique<CFATDataRunList>();
  confirmedRuns->AddRun(0x2000, 1);
  CFileNode* confirmed = File(fat.get(), L"here.jpg", 100, std::move(confirmedRuns));
  static_cast<CCommonFileProperties*>(confirmed->GetRecord())->SetState(STATE_DELETED);

  EXPECT_EQ(AddAlternativeCopies(fat.get(), partition, carved), 2);
  // Both copies are named a#2.jpg and inserted straight after a.jpg, ahead of the other files.
  EXPECT_EQ(ChildNames(fat.get()),
            (std::vector<std::wstring>{L"a.jpg", L"a#2.jpg", L"a#2.jpg", L"live.jpg", L"here.jpg"}));
  const DataRun& copy = a->GetNextSibling()->GetRecord()->GetDataRunList()->Runs().front();
  // The first copy starts at cluster (0x31234 - 0x1004) / 8 = 0x6046, which converts the carved
  // sector back to a cluster number.
  EXPECT_EQ(copy.start, (0x31234u - 0x1004u) / 8);
  EXPECT_EQ(copy.count, 2u);  // ceil(5000 / 4096)
  EXPECT_EQ(a->GetNextSibling()->GetRecord()->GetSize(), 5000u);
}

// The options are process-wide, so each case writes both flags and the saved copy is put back at
// the end. The cases show that raw-only with carving off leaves no engine at all.
TEST(ScanRoad, EnginesFollowTheScanOptions) {
  ScanOptions& options = GetScanOptions();
  const ScanOptions saved = options;
  struct Case {
    int rawOnly;
    int raw;
    std::vector<int> kinds;
  };
  const Case cases[] = {
      {0, 1, {ENGINE_FAT, ENGINE_NTFS, ENGINE_EXFAT, ENGINE_RAW}},
      {0, 0, {ENGINE_FAT, ENGINE_NTFS, ENGINE_EXFAT}},
      {1, 1, {ENGINE_RAW}},
      {1, 0, {}},
  };
  for (const Case& c : cases) {
    options.rawFilesOnly = c.rawOnly;
    options.recoverRawFiles = c.raw;
    EngineList engines;
    CreateScanEngines(engines);
    std::vector<int> kinds;
    for (auto& e : engines) kinds.push_back(e->GetEngineKind());
    EXPECT_EQ(kinds, c.kinds) << c.rawOnly << c.raw;
  }
  // Only EXPECT checks run above, so this restore is always reached and later tests see the
  // options unchanged.
  options = saved;
}

TEST(ScanRoad, BadSectorsBesideCarvedPhotosCostOnlyThemselves) {
  // One bad sector just before a photo's header in the first block, one in
  // the second block: the signature search still sees both photos and
  // carves them exactly; the scan keeps the two sectors as unreadable.
  QM_FIXTURE(image, "scan_raw_only");
  const fs::path dir = qmtest::FixtureDir(image);
  CDiskDev disk(image);
  ASSERT_GT(disk.GetSectorCount(), 0u);
  qmtest::CFaultInjectingDev device(&disk);
  // Sector 96 lies four sectors before a.jpg's header, and 8990 ten sectors before c.jpg's, so
  // neither failed read covers a header.
  device.FailSectors(96, 1);    // a.jpg starts at sector 100
  device.FailSectors(8990, 1);  // c.jpg starts at sector 9000, in the second block
  ScanReport report;
  std::unique_ptr<CFileSystemNode> root(BuildRootFileNode(&device, nullptr, {}, ScanProgress{}, &report));
  ASSERT_TRUE(root);
  // Each failed sector is kept as its own one-sector range rather than widened to the block that
  // held it.
  EXPECT_EQ(report.unreadable.Ranges(), (std::vector<SectorRanges::Range>{{96, 1}, {8990, 1}}));
  CFileNode* raw = root->GetFirstChild();
  ASSERT_TRUE(raw);
  ASSERT_EQ(Files(raw).size(), 4u) << ::testing::PrintToString(Files(raw));

  root->SetCheckState(root.get(), false, CHECK_FULL);
  qmtest::TempDir target;
  RecoveryJob job;
  job.device = &device;
  ASSERT_EQ(RecoverCheckedTree(job, raw, target.str()), 1);
  // All four carved photos must come back complete despite the failed reads.
  EXPECT_EQ(job.Count(FILE_COMPLETE), 4u);
  std::multiset<std::vector<uint8_t>> written, originals;
  for (auto& e : fs::recursive_directory_iterator(job.createdFolder)) {
    if (e.is_regular_file()) written.insert(qmtest::ReadFileBytes(e.path().string()));
  }
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.png"}) {
    originals.insert(qmtest::ReadFileBytes((dir / "orig" / name).string()));
  }
  EXPECT_TRUE(written == originals);
}

TEST(ScanRoad, AnUnreadableFirstFatGivesWayToTheSecond) {
  QM_FIXTURE(image, "scan_writer_fat16");
  const fs::path dir = qmtest::FixtureDir(image);
  const std::vector<uint8_t> boot = qmtest::ReadFileBytes(image);
  // Little-endian reserved-sector count (offset 14) and sectors per FAT (offset 22) from the FAT
  // boot sector; with the volume at sector 0, the first FAT starts at sector reserved.
  const uint64_t reserved = boot[14] | (boot[15] << 8);
  const uint64_t perFat = boot[22] | (boot[23] << 8);
  uint64_t base = 0;
  const std::vector<LayoutFile> layout = ReadLayout((dir / "layout.txt").string(), &base);
  // The first copy's own first sector, or one further in: either way the
  // tree is built from the second copy, and every file is whole.
  for (uint64_t bad : {reserved, reserved + perFat / 2}) {
    SCOPED_TRACE(bad);
    CDiskDev disk(image);
    ASSERT_GT(disk.GetSectorCount(), 0u);
    qmtest::CFaultInjectingDev device(&disk);
    device.FailSectors(bad, 1);
    // The volume fills the card, as its partition table analysis says.
    const std::vector<PartitionEntry> entries{{FS_FAT16, 0, disk.GetSectorCount()}};
    ScanReport report;
    std::unique_ptr<CFileSystemNode> root(BuildRootFileNode(&device, nullptr, entries, ScanProgress{}, &report));
    ASSERT_TRUE(root);
    // Exactly the one injected sector is reported as unreadable.
    EXPECT_EQ(report.unreadable.SectorCount(), 1u);
    CFileNode* volume = root->GetFirstChild();
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->GetFileSystemType(), FS_FAT16);
    root->SetCheckState(root.get(), false, CHECK_FULL);
    qmtest::TempDir target;
    RecoveryJob job;
    job.device = &device;
    ASSERT_EQ(RecoverCheckedTree(job, volume, target.str()), 1);
    // mtools keeps 8.3 names in capitals.
    auto upper = [](std::string p) {
      for (char& c : p) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      return p;
    };
    std::map<std::string, std::vector<uint8_t>> saved;
    for (auto& e : fs::recursive_directory_iterator(job.createdFolder)) {
      if (e.is_regular_file()) {
        saved[upper(fs::relative(e.path(), job.createdFolder).string())] = qmtest::ReadFileBytes(e.path().string());
      }
    }
    for (const LayoutFile& f : layout) {
      // Deleted files are skipped; only live files are required to come back whole.
      if (f.deleted) continue;
      SCOPED_TRACE(f.path);
      EXPECT_EQ(saved[upper(f.path)], qmtest::ReadFileBytes((dir / "orig" / f.path).string()));
    }
    // A tree built from the second FAT must leave no file damaged or failed.
    EXPECT_EQ(job.Count(FILE_DAMAGED) + job.Count(FILE_FAILED), 0u);
  }
}

TEST(ScanRoad, ACarvedSizeNeverRunsPastTheDevice) {
  // A 2 MiB image with a QuickTime file at sector 100 whose media box
  // claims 16 TiB in its 64-bit size.
  std::vector<uint8_t> image(2u << 20, 0);
  // The second box has size field 1, which in the ISO base media format means a 64-bit size
  // follows; those eight bytes hold 0x0000100000000000.
  const uint8_t header[] = {0, 0, 0, 20, 'f', 't', 'y', 'p', 'q', 't', ' ', ' ', 0, 0, 0, 0, 'q', 't', ' ', ' ',
                            0, 0, 0, 1, 'm', 'd', 'a', 't', 0, 0, 0x10, 0, 0, 0, 0, 0};
  std::copy(std::begin(header), std::end(header), image.begin() + 100 * 512);
  // The rest of the image is filled with a repeating non-zero pattern.
  for (size_t i = 100 * 512 + sizeof header; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + 1);
  qmtest::TempDir work;
  const std::string path = (work.path() / "movie.img").string();
  qmtest::WriteFileBytes(path, image);
  CDiskDev device(path);
  ASSERT_GT(device.GetSectorCount(), 0u);
  std::unique_ptr<CFileSystemNode> root(BuildRootFileNode(&device, nullptr, {}, ScanProgress{}, nullptr));
  ASSERT_TRUE(root);
  const CFileNode* movie = nullptr;
  // Walks the whole tree without recursion, looking for the file whose first run starts at sector
  // 100, where the header was written.
  std::vector<const CFileNode*> pending{root.get()};
  while (!pending.empty()) {
    const CFileNode* n = pending.back();
    pending.pop_back();
    for (const CFileNode* c = n->GetFirstChild(); c; c = c->GetNextSibling()) pending.push_back(c);
    if (!n->IsFolder() && n->GetRecord() && n->GetRecord()->GetDataRunList() &&
        n->GetRecord()->GetDataRunList()->Runs().front().start == 100) {
      movie = n;
    }
  }
  ASSERT_TRUE(movie);
  // The size is cut to the device end: 2097152 - 100 * 512 = 2045952 bytes.
  EXPECT_EQ(movie->GetRecord()->GetSize(), image.size() - 100 * 512);
  EXPECT_TRUE(movie->GetRecord()->GetState() & STATE_DAMAGED);  // known to be cut

  root->SetCheckState(root.get(), false, CHECK_FULL);
  TreeStatistics stats;
  root->GetTreeStatistics(&stats);
  // Ticking everything may not count more bytes than the device holds.
  EXPECT_LE(stats.checkedBytes, image.size());
  qmtest::TempDir target;
  RecoveryJob job;
  job.device = &device;
  ASSERT_EQ(RecoverCheckedTree(job, root->GetFirstChild(), target.str()), 1);
  // Recovery must not write more bytes than the image holds, despite the claimed 16 TiB.
  EXPECT_LE(job.bytesWritten, image.size());
}
