// The tree built from an NTFS volume written by ntfs-3g: every file with
// its path, size, time and contents; deleted files in place; a volume
// without its "$MFT" record gathered under "LostFiles"; records found twice
// listed once; carved files only in unused clusters.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "MemoryDev.h"
#include "NtfsRecordBuilder.h"
#include "NtfsScanHarness.h"
#include "TestSupport.h"
#include "app/StringTable.h"
#include "fs/IDIRBuildCallback.h"
#include "fs/FileNode.h"
#include "fs/FileTime.h"
#include "fs/ntfs/NTFSDirectoryBuilder.h"
#include "fs/ntfs/SingleRecordReaders.h"
#include "raw/FileTypeTable.h"
#include "scan/ReadFileToMemory.h"
#include "scan/RecoveryJob.h"
#include "storage/DiskDev.h"

using namespace ntfstest;

namespace {

// The fixture volume's cluster size, which is used to pick it out among the candidates.
constexpr uint32_t kClusterSectors = 8;

// Records every stage caption and adds up the Advance counts. Each call returns Poll, so a cancel
// is reported from any call once advanced reaches cancelAfter; a cancelAfter of 0 never cancels.
class TestCallback : public IDIRBuildCallback {
public:
  int BeginStage(const std::wstring& caption, uint64_t) override {
    stages.push_back(caption);
    return Poll();
  }
  int Advance(uint64_t n) override {
    advanced += n;
    return Poll();
  }
  int SetProgress(uint64_t) override { return Poll(); }
  int EndStage() override { return Poll(); }
  int Poll() override { return cancelAfter > 0 && advanced >= cancelAfter ? -1 : 0; }
  std::wstring LoadText(int id) override { return ::LoadText(id); }

  std::vector<std::wstring> stages;
  uint64_t advanced = 0;
  uint64_t cancelAfter = 0;
};

// The device is owned next to the root because nodes read through it later in Contents. byPath
// holds pointers into root's tree and does not own them.
struct Tree {
  std::unique_ptr<CDiskDev> device;
  std::unique_ptr<CFileNode> root;
  std::map<std::wstring, CFileNode*> byPath;  // "DCIM/100CANON/IMG_0001.JPG"
  TestCallback callback;
};

// Walks depth first and joins names with "/". A path seen twice fails the test, which is how the
// tests check that a record is listed once.
void Index(Tree& t, CFileNode* node, const std::wstring& path) {
  for (CFileNode* c = node->GetFirstChild(); c; c = c->GetNextSibling()) {
    std::wstring p = path.empty() ? c->GetName() : path + L"/" + c->GetName();
    EXPECT_TRUE(t.byPath.emplace(p, c).second) << "twice: " << std::string(p.begin(), p.end());
    Index(t, c, p);
  }
}

// The partitions vector owns the chosen volume and frees it when Build returns, so the tree is
// built first. If several candidates match, the last one found is used. adjust lets a test change
// the volume before the tree is built.
std::unique_ptr<Tree> Build(const std::string& image, const std::function<void(CSearchedNTFSPartitionInfo*)>& adjust = {},
                            CRawFileSet* carved = nullptr) {
  auto t = std::make_unique<Tree>();
  t->device = std::make_unique<CDiskDev>(image);
  t->device->GetSectorCount();
  CNTFSSearchController engine;
  std::optional<SetIterator> files;
  if (carved) engine.SetRawFileSet(&files.emplace(carved));
  RunSweep(engine, t->device.get());
  auto partitions = Collect(engine);
  CSearchedNTFSPartitionInfo* volume = nullptr;
  for (auto& p : partitions) {
    if (p->unitBaseSector == 0 && p->sectorsPerCluster == kClusterSectors) volume = p.get();
  }
  EXPECT_TRUE(volume);
  if (!volume) return t;
  if (adjust) adjust(volume);
  t->root.reset(engine.BuildDirectoryTree(volume, t->device.get(), 0, nullptr, nullptr, &t->callback));
  if (t->root) Index(*t, t->root.get(), L"");
  return t;
}

// Widens byte by byte, so it only holds for ASCII paths.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Hashes through a temporary file that is removed with dir when the function returns.
std::string Sha256(const std::vector<uint8_t>& bytes) {
  qmtest::TempDir dir;
  std::string path = (dir.path() / "data").string();
  qmtest::WriteFileBytes(path, bytes);
  return qmtest::Sha256OfFile(path);
}

// The file's contents as the recovery writer reads them.
bool Contents(Tree& t, CFileNode* node, std::vector<uint8_t>* out) {
  // Resident data is read into a 4096-byte buffer, which is then cut to the length read. Other
  // files go through ReadFileToMemory, the same path recovery uses, with only the job's device
  // set.
  IDataRunList* runs = node->GetRecord()->GetDataRunList();
  if (runs && runs->IsResident()) {
    out->assign(4096, 0);
    size_t length = 0;
    if (!ReadResidentData(node, t.device.get(), out->data(), out->size(), &length)) return false;
    out->resize(length);
    return true;
  }
  RecoveryJob job;
  job.device = t.device.get();
  return ReadFileToMemory(job, node, out);
}

struct ManifestEntry {
  std::string path;
  uint64_t size;
  std::string sha256;
  int64_t mtime;
};

// Each line holds path, size, SHA-256 and modification time, separated by tabs; stoull and stoll
// throw on a line with a missing number.
std::vector<ManifestEntry> Manifest(const std::string& image) {
  std::ifstream in(qmtest::FixtureDir(image) / "manifest.txt");
  std::vector<ManifestEntry> list;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream cols(line);
    ManifestEntry e;
    std::string size, mtime;
    std::getline(cols, e.path, '\t');
    std::getline(cols, size, '\t');
    std::getline(cols, e.sha256, '\t');
    std::getline(cols, mtime, '\t');
    e.size = std::stoull(size);
    e.mtime = std::stoll(mtime);
    list.push_back(e);
  }
  return list;
}

}  // namespace

TEST(NtfsTree, HealthyVolumeHoldsEveryFileWithItsContents) {
  QM_FIXTURE(image, "ntfs_healthy");
  auto t = Build(image);
  ASSERT_TRUE(t->root);
  auto* root = dynamic_cast<CFileSystemNode*>(t->root.get());
  ASSERT_TRUE(root);
  // The root's name and its location, sector 0 with 8-sector clusters, come from the volume Build
  // picked.
  EXPECT_STREQ(root->GetName(), L"1 NTFS");
  EXPECT_EQ(root->GetFileSystemType(), FS_NTFS);
  EXPECT_EQ(root->GetLabel(), L"QCARD");
  // Preset to a nonzero value so the test shows GetLocation writes 0.
  uint64_t base = 1;
  int unit = 0;
  ASSERT_TRUE(root->GetLocation(&base, &unit));
  EXPECT_EQ(base, 0u);
  EXPECT_EQ(unit, 8);
  // Record properties are read first and the tree is built second.
  EXPECT_EQ(t->callback.stages.front(), L"Get NTFS file properties...");
  EXPECT_EQ(t->callback.stages[1], L"Building NTFS directory tree...");
  EXPECT_FALSE(t->byPath.count(L"LostFiles"));
  EXPECT_FALSE(t->byPath.count(L"$MFT"));

  const auto manifest = Manifest(image);
  ASSERT_GE(manifest.size(), 50u);
  // Every manifest file must be present and not deleted, with matching size, time and contents.
  for (const ManifestEntry& e : manifest) {
    SCOPED_TRACE(e.path);
    auto it = t->byPath.find(Wide(e.path));
    ASSERT_NE(it, t->byPath.end());
    IFileProperties* file = it->second->GetRecord();
    EXPECT_EQ(file->GetSize(), e.size);
    EXPECT_EQ(file->GetState(), 0);
    EXPECT_EQ(file->GetModificationTime(), FileTimeFromUnix(e.mtime));
    EXPECT_NE(file->GetCreationTime(), 0u);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(Contents(*t, it->second, &bytes));
    EXPECT_EQ(Sha256(bytes), e.sha256);
  }
  EXPECT_TRUE(t->byPath.at(L"Compressed/log.txt")->GetRecord()->GetAttributes() & ATTR_COMPRESSED);
  EXPECT_TRUE(t->byPath.at(L"tiny.txt")->GetRecord()->GetDataRunList()->IsResident());
  // More than one run shows this file is stored in fragments.
  EXPECT_GT(t->byPath.at(L"fragmented.bin")->GetRecord()->GetDataRunList()->RunCount(), 1u);
  EXPECT_TRUE(t->byPath.at(L"DCIM/100CANON")->IsFolder());
}

TEST(NtfsTree, DeletedFilesAndFoldersStayInPlace) {
  QM_FIXTURE(image, "ntfs_healthy");
  auto t = Build(image);
  ASSERT_TRUE(t->root);
  std::ifstream in(qmtest::FixtureDir(image) / "deleted.txt");
  std::string path;
  size_t count = 0;
  // Each line names one deleted file or folder by its path in the tree.
  while (std::getline(in, path)) {
    SCOPED_TRACE(path);
    auto it = t->byPath.find(Wide(path));
    ASSERT_NE(it, t->byPath.end());
    EXPECT_EQ(it->second->GetRecord()->GetState(), STATE_DELETED);
    ++count;
  }
  EXPECT_EQ(count, 4u);
  // The folder itself is live; only what lies inside it was deleted.
  EXPECT_EQ(t->byPath.at(L"Trash")->GetRecord()->GetState(), 0);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(Contents(*t, t->byPath.at(L"Trash/Old/old.txt"), &bytes));
  // A deleted file's contents can still be read in full.
  EXPECT_EQ(bytes.size(), 3000u);

  if (qmtest::RunCommand("command -v fls >/dev/null") != 0) GTEST_SKIP() << "The Sleuth Kit (fls) is not installed";
  std::string out;
  // With -d, fls lists deleted entries only; each must appear in the tree marked deleted.
  ASSERT_EQ(qmtest::RunCommand("fls -r -p -d '" + image + "'", &out), 0);
  std::istringstream lines(out);
  std::string line;
  size_t listed = 0;
  while (std::getline(lines, line)) {
    std::string name = line.substr(line.find('\t') + 1);
    if (name.find('$') != std::string::npos) continue;  // records 16-23 without names
    ++listed;
    auto it = t->byPath.find(Wide(name));
    ASSERT_NE(it, t->byPath.end()) << name;
    EXPECT_TRUE(it->second->GetRecord()->GetState() & STATE_DELETED) << name;
  }
  EXPECT_EQ(listed, 4u);
}

TEST(NtfsTree, LostMasterTableRecordGathersFilesUnderLostFiles) {
  QM_FIXTURE(image, "ntfs_healthy");
  auto t = Build((qmtest::FixtureDir(image) / "lost_mft.img").string());
  ASSERT_TRUE(t->root);
  // With no "$MFT" record, the files are gathered under LostFiles, which is a child of the root.
  ASSERT_TRUE(t->byPath.count(L"LostFiles"));
  CFileNode* lost = t->byPath.at(L"LostFiles");
  EXPECT_EQ(lost->GetRecord()->GetState(), STATE_LOST);
  EXPECT_EQ(lost->GetParent(), t->root.get());
  // Folders keep their children through the numbers in their headers.
  EXPECT_TRUE(t->byPath.count(L"LostFiles/DCIM/100CANON/IMG_0001.JPG"));
  EXPECT_TRUE(t->byPath.count(L"LostFiles/Documents/Letters/letter.doc"));
  EXPECT_TRUE(t->byPath.count(L"LostFiles/Trash/Old/old.txt"));
  // The root folder's files share one reconstructed group.
  CFileNode* tiny = nullptr;
  for (auto& [path, node] : t->byPath) {
    if (std::wstring_view(node->GetName()) == L"tiny.txt") tiny = node;
  }
  ASSERT_TRUE(tiny);
  CFileNode* group = tiny->GetParent();
  EXPECT_EQ(group->GetParent(), lost);
  // Reconstructed groups are named with a "#Dir" prefix.
  EXPECT_EQ(std::wstring(group->GetName()).rfind(L"#Dir", 0), 0u);
  EXPECT_EQ(group->GetRecord()->GetState(), STATE_RECONSTRUCTED);
  std::set<std::wstring> together;
  for (CFileNode* c = group->GetFirstChild(); c; c = c->GetNextSibling()) together.insert(c->GetName());
  EXPECT_TRUE(together.count(L"fragmented.bin"));
  EXPECT_TRUE(together.count(L"between.bin"));
  // Numbers come from the headers: contents still read right.
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(Contents(*t, t->byPath.at(L"LostFiles/DCIM/100CANON/IMG_0002.JPG"), &bytes));
  for (const ManifestEntry& e : Manifest(image)) {
    if (e.path == "DCIM/100CANON/IMG_0002.JPG") {
      EXPECT_EQ(Sha256(bytes), e.sha256);
    }
  }
}

TEST(NtfsTree, RecordFoundTwiceIsListedOnceAndRequiredPositionHidesStrays) {
  QM_FIXTURE(image, "ntfs_healthy");
  const std::string stray = (qmtest::FixtureDir(image) / "stray_records.img").string();
  // Counts nodes by name anywhere in the tree, whatever their path.
  auto count = [](const Tree& t, const std::wstring& name) {
    int n = 0;
    for (auto& [path, node] : t.byPath) n += std::wstring_view(node->GetName()) == name;
    return n;
  };
  auto t = Build(stray);
  ASSERT_TRUE(t->root);
  // The record found twice appears once, at its real path.
  EXPECT_EQ(count(*t, L"IMG_0001.JPG"), 1);
  EXPECT_TRUE(t->byPath.count(L"DCIM/100CANON/IMG_0001.JPG"));
  ASSERT_EQ(count(*t, L"tinx.txt"), 1);
  // The stray record without a placed parent ends up under LostFiles.
  EXPECT_TRUE(t->byPath.count(L"LostFiles/#Dir1/tinx.txt"));

  // Requiring the position from the master table leaves the stray out, and LostFiles is not made.
  auto required = Build(stray, [](CSearchedNTFSPartitionInfo* p) { p->requireMftPosition = 1; });
  ASSERT_TRUE(required->root);
  EXPECT_EQ(count(*required, L"tinx.txt"), 0);
  EXPECT_EQ(count(*required, L"IMG_0001.JPG"), 1);
  EXPECT_FALSE(required->byPath.count(L"LostFiles"));
}

TEST(NtfsTree, CarvedFilesOnlyFromUnusedClusters) {
  QM_FIXTURE(image, "ntfs_healthy");
  const int32_t jpeg = GetFileTypeTable().CodeFromExtension(L"JPG");
  CRawFileSet carved;
  // Each carved file claims 20000 bytes starting at the given sector.
  auto add = [&](uint64_t sector) {
    auto f = std::make_unique<CRawFileInfo>();
    f->startSector = sector;
    f->fileType = jpeg;
    f->size = 20000;
    carved.Insert(std::move(f));
  };
  // Cluster 7000 is sector 56000.
  add(7000 * kClusterSectors);  // free space
  // Inside a listed file: the second cluster of fragmented.bin.
  {
    // The plain tree is built inside this block, so its device and nodes are freed before the
    // carved build.
    auto plain = Build(image);
    ASSERT_TRUE(plain->root);
    const DataRun& first = plain->byPath.at(L"fragmented.bin")->GetRecord()->GetDataRunList()->Runs().front();
    add((first.start + 1) * kClusterSectors);
  }
  auto t = Build(image, {}, &carved);
  ASSERT_TRUE(t->root);
  int carvedShown = 0;
  for (auto& [path, node] : t->byPath) {
    if (path.rfind(L"Raw Files/", 0) == 0 && !node->IsFolder()) ++carvedShown;
  }
  // Only the carved file in free space is listed under Raw Files; the one inside fragmented.bin is
  // left out.
  EXPECT_EQ(carvedShown, 1);
}

TEST(NtfsTree, CancelKeepsWhatWasBuilt) {
  QM_FIXTURE(image, "ntfs_healthy");
  auto t = std::make_unique<Tree>();
  t->device = std::make_unique<CDiskDev>(image);
  t->device->GetSectorCount();
  CNTFSSearchController engine;
  RunSweep(engine, t->device.get());
  auto partitions = Collect(engine);
  const CSearchedNTFSPartitionInfo* v = FindPartition(partitions, 0, kClusterSectors);
  ASSERT_TRUE(v);
  // Cancels once 20 units have been advanced; the check allows 21 because the step that crosses
  // the limit is still added.
  t->callback.cancelAfter = 20;
  t->root.reset(engine.BuildDirectoryTree(const_cast<CSearchedNTFSPartitionInfo*>(v), t->device.get(), 0, nullptr,
                                          nullptr, &t->callback));
  // Reading stopped after a few windows; what was read may be shown.
  EXPECT_LE(t->callback.advanced, 21u);
  // A partition of another kind gets no tree.
  CFATSearchedPartitionInfo fat;
  // A FAT partition gets no tree, and the callback may be null here.
  EXPECT_EQ(engine.BuildDirectoryTree(&fat, t->device.get(), 0, nullptr, nullptr, nullptr), nullptr);
}

TEST(NtfsTree, RecordsAreReadInWindowsAndOrphansGroupedByParent) {
  // A volume of 300 sectors from sector 1000; streams of records from
  // S = 1050 to S + 198 with a gap of two records, where one more record
  // lies at an odd distance from S; the second window is cut at the
  // volume's end.
  constexpr uint64_t kStart = 1000, kSectors = 300, kS = 1050;
  // Sectors 1050 to 1248 are inside the volume's range of 1000 to 1299.
  qmtest::CMemoryDev device(2000);
  for (int i = 0; i < 100; ++i) {
    if (i == 30 || i == 31) continue;
    // Records 0 to 49 name parent 99 and records 50 to 99 name parent 98.
    uint64_t parent = i < 50 ? 99 : 98;  // folders whose records are gone
    device.Write(kS + 2 * i, RecordBuilder(100 + i)
                                 .FileName(parent, u"f" + std::u16string(1, char16_t(u'A' + i % 26)) +
                                                       std::u16string(1, char16_t(u'0' + i / 26)))
                                 .ResidentData({1, 2, 3})
                                 .Build());
  }
  // Sector 1111 lies between two records of the second stream, an odd distance from the first
  // stream's start.
  device.Write(kS + 61, RecordBuilder(300).FileName(99, u"odd.txt").ResidentData({1}).Build());
  // Inside the stream's span: one file too big to list without extents, one small enough.
  device.Write(kS + 201, RecordBuilder(301).FileName(97, u"lost5000.bin", 1, 0, 5000).Build());
  device.Write(kS + 203, RecordBuilder(302).FileName(97, u"small800.bin").ResidentData(std::vector<uint8_t>(800, 7)).Build());

  CSearchedNTFSPartitionInfo partition;
  partition.unitBaseSector = kStart;
  partition.sectorsPerCluster = 1;
  partition.sectorCount = kSectors;
  partition.clusterCount = kSectors;
  partition.useMftPosition = 1;
  // The first stream covers sectors 1050 to 1108 (records 0 to 29). The second covers 1114 to 1248
  // (records 32 to 99), which leaves out 1110 and 1112, the sectors of records 30 and 31.
  std::vector<FileRecordRun> streams{{kS, 30}, {kS + 64, 68}, {kS + 201, 1}};
  std::vector<MftRecordEvidence> none;
  TestCallback callback;
  CNTFSDirectoryBuilder builder(none, streams, partition, nullptr, &device, 4, &callback);
  std::unique_ptr<CFileNode> root(builder.Build());
  ASSERT_TRUE(root);
  EXPECT_TRUE(builder.IsDone());
  EXPECT_STREQ(root->GetName(), L"5 NTFS");
  ASSERT_GE(device.reads.size(), 2u);
  EXPECT_EQ(device.reads[0], std::make_pair(kS, uint64_t{128}));
  // The first window is 128 sectors from 1050. The second starts at 1178 and is cut at the
  // volume's end: 1300 - 1178 = 122 sectors.
  EXPECT_EQ(device.reads[1], std::make_pair(kS + 128, kStart + kSectors - (kS + 128)));

  Tree t;
  Index(t, root.get(), L"");
  EXPECT_TRUE(t.byPath.count(L"LostFiles/#Dir3/odd.txt"));  // groups in ascending parent order: 97, 98, 99
  EXPECT_TRUE(t.byPath.count(L"LostFiles/#Dir1/small800.bin"));
  size_t in99 = 0, in98 = 0;
  for (CFileNode* c = t.byPath.at(L"LostFiles/#Dir3")->GetFirstChild(); c; c = c->GetNextSibling()) ++in99;
  for (CFileNode* c = t.byPath.at(L"LostFiles/#Dir2")->GetFirstChild(); c; c = c->GetNextSibling()) ++in98;
  // Parent 99 has 50 records, minus the 2 in the gap, plus odd.txt: 49. Parent 98 has 50.
  EXPECT_EQ(in99, 49u);
  EXPECT_EQ(in98, 50u);
  for (auto& [path, node] : t.byPath) EXPECT_NE(std::wstring_view(node->GetName()), L"lost5000.bin");
}
