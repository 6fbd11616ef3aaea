// Trees rebuilt from images made by mkfs.fat and mtools, after a whole scan
// with the FAT and signature engines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "PatchedDev.h"
#include "ScanHarness.h"
#include "TestSupport.h"
#include "fs/IDIRBuildCallback.h"
#include "fs/FileTime.h"
#include "fs/fat/FATCandidates.h"
#include "fs/fat/FATFileProperties.h"
#include "storage/DiskDev.h"

namespace {

std::string Narrow(const std::wstring& w) {
  std::string s;
  // Non-ASCII characters become '?', so paths compare as plain ASCII.
  for (wchar_t c : w) s.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return s;
}

struct Entry {
  const CFileNode* node;
  std::string path;  // below the volume root, "/"-separated
};

bool IsRawFolder(const CFileNode* n) { return n->GetRecord() && (n->GetRecord()->GetState() & STATE_RAW_FOLDER); }

// Every node below the volume root except the "Raw Files" subtree.
std::vector<Entry> Walk(const CFileNode* root) {
  // Depth-first: each folder comes before its contents, and siblings keep tree order. Unlike a
  // map, the vector keeps duplicate paths. "Raw Files" is never entered.
  std::vector<Entry> out;
  std::function<void(const CFileNode*, const std::string&)> visit = [&](const CFileNode* folder,
                                                                      const std::string& prefix) {
    for (const CFileNode* c = folder->GetFirstChild(); c; c = c->GetNextSibling()) {
      if (IsRawFolder(c)) continue;
      const std::string path = prefix + Narrow(c->GetName());
      out.push_back({c, path});
      if (c->IsFolder()) visit(c, path + "/");
    }
  };
  visit(root, "");
  return out;
}

// The file's bytes as its extents give them.
std::vector<uint8_t> ReadByExtents(IStorageDev* device, const CFileNode* node) {
  std::vector<uint8_t> out;
  uint64_t base = 0;
  int unit = 0;
  node->GetLocation(&base, &unit);
  IDataRunList* runs = node->GetRecord()->GetDataRunList();
  const uint64_t size = node->GetRecord()->GetSize();
  // Unlike the exFAT helper, each run is read in a single call, sparse runs get no special case,
  // and any failed read gives an empty result.
  if (!runs || unit <= 0) return out;
  for (const DataRun& r : runs->Runs()) {
    // A run of count clusters of unit sectors takes count × unit × 512 bytes. Its first sector is
    // base plus start × unit.
    std::vector<uint8_t> chunk(r.count * unit * 512);
    if (!device->ReadSectors(chunk.data(), base + r.start * unit, r.count * unit)) return {};
    out.insert(out.end(), chunk.begin(), chunk.end());
    // Reading stops after the run that covers size; the overshoot of the last cluster is trimmed
    // below.
    if (out.size() >= size) break;
  }
  if (out.size() > size) out.resize(size);
  return out;
}

struct LiveFile {
  uint64_t size;
  std::string sha256;
};

std::map<std::string, LiveFile> ReadManifest(const std::string& image) {
  std::map<std::string, LiveFile> files;
  // live.txt beside the fixture has one tab-separated line per live file: path, size, SHA-256. A
  // size that is not a number makes std::stoull throw, and a repeated path keeps its last line.
  std::ifstream in(qmtest::FixtureDir(image) / "live.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string path, size, hash;
    std::getline(fields, path, '\t');
    std::getline(fields, size, '\t');
    std::getline(fields, hash, '\t');
    files[path] = {std::stoull(size), hash};
  }
  return files;
}

std::string Sha256(const std::vector<uint8_t>& bytes) {
  qmtest::TempDir dir;
  const std::string path = dir.str() + "/f";
  // The bytes are hashed through a temporary file with the file-hash helper.
  qmtest::WriteFileBytes(path, bytes);
  return qmtest::Sha256OfFile(path);
}

// Deleted entries as The Sleuth Kit lists them: paths below the volume,
// labels and orphans left out.
std::set<std::string> FlsDeleted(const std::string& image, uint64_t offset) {
  std::string out;
  // -r recurses, -d lists deleted entries only, -p prints full paths and -o gives the volume's
  // start in sectors. Errors are discarded, so a failed run yields an empty set.
  qmtest::RunCommand("fls -r -d -p -o " + std::to_string(offset) + " '" + image + "' 2>/dev/null", &out);
  std::set<std::string> paths;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    // Each line is "type inode:", then a tab, then the path. Only the path is kept.
    const std::string path = line.substr(tab + 1);
    if (path.find("(Volume Label Entry)") != std::string::npos || path.rfind("$OrphanFiles", 0) == 0) continue;
    paths.insert(path);
  }
  return paths;
}

// Names compared as The Sleuth Kit shows deleted 8.3 names: "_" for the
// deleted mark and lower case where the entry asks for it.
std::string Normalised(const std::string& path) {
  std::string out;
  bool componentStart = true;
  for (char c : path) {
    // Only the first character of each component is mapped, and the whole path is uppercased.
    // "SUB/#RASED.TXT" and "SUB/_rased.txt" both become "SUB/_RASED.TXT".
    if (componentStart && (c == '#' || c == '_')) c = '_';
    out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    // '/' passes through unchanged, so the character after it starts a new component.
    componentStart = c == '/';
  }
  return out;
}

// The path with the deleted mark where a name had its first character
// restored from the names beside it, as it stands on the disk.
std::string AsOnDisk(const Entry& e) {
  std::string out;
  // Up to the volume root, which has no parent and is not on the path.
  for (const CFileNode* n = e.node; n->GetParent(); n = n->GetParent()) {
    std::string name = Narrow(n->GetName());
    // A restored first character is shown again as the deleted mark: a restored "ERASED.TXT" reads
    // "#RASED.TXT".
    if (n->GetRecord()->GetState() & STATE_NAME_RESTORED) name[0] = '#';
    out = out.empty() ? name : name + "/" + out;
  }
  return out;
}

// Build callback that lets the first polls calls go on and cancels every call after them.
class CancelAfter : public IDIRBuildCallback {
public:
  explicit CancelAfter(int polls) : left_(polls) {}
  int BeginStage(const std::wstring&, uint64_t) override { return Poll(); }
  int Advance(uint64_t) override { return Poll(); }
  int SetProgress(uint64_t) override { return Poll(); }
  int EndStage() override { return Poll(); }
  // Every callback counts as one poll. With left_ 3, calls one to three return 0 and the fourth
  // returns −1; with left_ 0, the first call already cancels.
  int Poll() override { return --left_ < 0 ? -1 : 0; }
  std::wstring LoadText(int) override { return L"text"; }

private:
  int left_;
};

const CFileNode* Child(const CFileNode* folder, const std::wstring& name) {
  for (const CFileNode* c = folder->GetFirstChild(); c; c = c->GetNextSibling()) {
    // The match is exact and case-sensitive, and the first of several children with the same name
    // wins.
    if (name == c->GetName()) return c;
  }
  return nullptr;
}

// The whole name must match: "DIR" and then one or more digits, such as DIR12.
bool IsReconstructedName(const std::wstring& name) { return std::regex_match(Narrow(name), std::regex("DIR[0-9]+")); }

}  // namespace

TEST(FATDirectoryBuilder, IntactVolumesGiveEveryLiveFileWithItsBytesAndTimes) {
  struct Case {
    const char* fixture;
    uint64_t offset;
    const wchar_t* rootName;
    const wchar_t* label;
    const char* touched;  // the originals' modification time (UTC)
  };
  // offset is the boot sector in 512-byte sectors. The FAT16 image has its volume behind a
  // partition table at 2048.
  const Case cases[] = {
      {"fat12_floppy", 0, L"1 FAT12", L"FLOPPY", "2022-03-04 05:06:08"},
      {"fat16_mbr", 2048, L"1 FAT16", L"CARD16", "2021-12-24 18:00:00"},
      {"fat32_card", 0, L"1 FAT32", L"CARD32", "2023-06-15 10:20:30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    QM_FIXTURE(image, c.fixture);
    CDiskDev disk(image);
    ASSERT_GT(disk.GetSectorCount(), 0u);
    BuiltTree built = ScanAndBuildFat(&disk);
    ASSERT_NE(built.root, nullptr);
    ASSERT_EQ(built.partition->bootSector, c.offset);
    auto* root = dynamic_cast<CFileSystemNode*>(built.root.get());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(std::wstring(root->GetName()), c.rootName);
    EXPECT_EQ(root->GetLabel(), c.label);
    EXPECT_EQ(root->GetFileSystemType(), built.partition->fileSystemType);
    uint64_t base = 0;
    int unit = 0;
    root->GetLocation(&base, &unit);
    // The root's location is the partition's cluster base and its sectors per cluster.
    // ReadByExtents uses these for every file below the root.
    EXPECT_EQ(base, built.partition->unitBaseSector);
    EXPECT_EQ(unit, built.partition->sectorsPerCluster);

    std::tm tm = {};
    // get_time gives years since 1900 and months from 0, hence the +1900 and +1 below. No time
    // zone is applied.
    std::istringstream(c.touched) >> std::get_time(&tm, "%Y-%m-%d %H:%M:%S");
    const uint64_t touched = FileTimeFromCalendar(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                                                  tm.tm_min, tm.tm_sec);
    const std::map<std::string, LiveFile> expected = ReadManifest(image);
    ASSERT_FALSE(expected.empty());
    std::map<std::string, LiveFile> found;
    for (const Entry& e : Walk(built.root.get())) {
      const IFileProperties* r = e.node->GetRecord();
      // Only live files are checked here; deleted entries and folders are left to other tests.
      if (r->GetState() != 0 || e.node->IsFolder()) continue;
      const std::vector<uint8_t> bytes = ReadByExtents(&disk, e.node);
      EXPECT_EQ(bytes.size(), r->GetSize()) << e.path;
      found[e.path] = {r->GetSize(), Sha256(bytes)};
      EXPECT_EQ(r->GetModificationTime(), touched) << e.path;
      EXPECT_NE(r->GetCreationTime(), 0u) << e.path;
      EXPECT_EQ(r->GetValidFields(), 0xFFu);
    }
    // found is keyed by path, so equal counts plus a match for each manifest path mean the two
    // sets are the same.
    ASSERT_EQ(found.size(), expected.size());
    for (const auto& [path, file] : expected) {
      SCOPED_TRACE(path);
      ASSERT_TRUE(found.count(path));
      EXPECT_EQ(found[path].size, file.size);
      EXPECT_EQ(found[path].sha256, file.sha256);
    }
    // Nothing made up on an intact volume.
    for (const Entry& e : Walk(built.root.get())) EXPECT_FALSE(IsReconstructedName(e.node->GetName())) << e.path;

    // Carved files are listed only where no existing file lies.
    std::set<uint64_t> liveStarts;
    // liveStarts collects each live file's first sector on the device: base plus its first cluster
    // index times unit. Carved files' starts are checked against it.
    for (const Entry& e : Walk(built.root.get())) {
      IDataRunList* runs = e.node->GetRecord()->GetDataRunList();
      if (e.node->GetRecord()->GetState() == 0 && runs && runs->RunCount())
        liveStarts.insert(base + runs->Runs().front().start * unit);
    }
    const CFileNode* raw = Child(built.root.get(), L"Raw Files");
    // Only the FAT32 card has deleted photos to carve. On the other images a missing "Raw Files"
    // is allowed and nothing is counted.
    const bool card = std::string(c.fixture) == "fat32_card";
    if (card) {
      ASSERT_NE(raw, nullptr) << "the deleted photos are carved";
    }
    size_t carved = 0;
    // Recurses into subfolders of "Raw Files" and counts only files. Each carved file's first run
    // start must not equal a live file's first sector.
    std::function<void(const CFileNode*)> count = [&](const CFileNode* folder) {
      for (const CFileNode* n = folder->GetFirstChild(); n; n = n->GetNextSibling()) {
        if (n->IsFolder()) {
          count(n);
          continue;
        }
        ++carved;
        EXPECT_FALSE(liveStarts.count(n->GetRecord()->GetDataRunList()->Runs().front().start)) << Narrow(n->GetName());
      }
    };
    if (raw) count(raw);
    if (card) {
      EXPECT_GE(carved, 2u);
    }
  }
}

TEST(FATDirectoryBuilder, DeletedEntriesIncludeWhatTheSleuthKitLists) {
  struct Case {
    const char* fixture;
    uint64_t offset;
  };
  const Case cases[] = {{"fat12_floppy", 0}, {"fat16_mbr", 2048}, {"fat32_card", 0}};
  std::string version;
  // A non-zero exit from fls -V skips the test where The Sleuth Kit is absent.
  if (qmtest::RunCommand("fls -V 2>/dev/null", &version) != 0) GTEST_SKIP() << "fls (sleuthkit) is not installed";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    QM_FIXTURE(image, c.fixture);
    CDiskDev disk(image);
    ASSERT_GT(disk.GetSectorCount(), 0u);
    BuiltTree built = ScanAndBuildFat(&disk);
    ASSERT_NE(built.root, nullptr);
    std::set<std::string> ours;
    for (const Entry& e : Walk(built.root.get())) {
      // Only entries with the deleted bit are gathered, spelt as on the disk and then normalised
      // like the fls paths.
      if (e.node->GetRecord()->GetState() & STATE_DELETED) ours.insert(Normalised(AsOnDisk(e)));
    }
    const std::set<std::string> theirs = FlsDeleted(image, c.offset);
    ASSERT_FALSE(theirs.empty());
    // Inclusion is checked one way only: every fls path must be found, while extra deleted entries
    // in the tree are allowed.
    for (const std::string& path : theirs) EXPECT_TRUE(ours.count(Normalised(path))) << path;
  }
}

TEST(FATDirectoryBuilder, LongNameAcrossTwoClustersOfAFolder) {
  QM_FIXTURE(image, "fat32_card");
  CDiskDev disk(image);
  ASSERT_GT(disk.GetSectorCount(), 0u);
  BuiltTree built = ScanAndBuildFat(&disk);
  ASSERT_NE(built.root, nullptr);
  const CFileNode* many = Child(built.root.get(), L"MANY");
  ASSERT_NE(many, nullptr);
  // The long name's entries start in MANY's first cluster and end in its second, so the name is
  // whole only if both clusters are joined.
  const CFileNode* file = Child(many, L"The long name that crosses a cluster.txt");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GetRecord()->GetSize(), 5000u);
  size_t files = 0;
  for (const CFileNode* c = many->GetFirstChild(); c; c = c->GetNextSibling()) ++files;
  // 127 children show that no entry of MANY was lost at the cluster boundary.
  EXPECT_EQ(files, 127u);
}

TEST(FATDirectoryBuilder, QuickFormattedCardShowsItsOldFoldersByNumber) {
  QM_FIXTURE(image, "fat32_quickformat");
  CDiskDev disk(image);
  ASSERT_GT(disk.GetSectorCount(), 0u);
  BuiltTree built = ScanAndBuildFat(&disk);
  ASSERT_NE(built.root, nullptr);
  // A quick format leaves a live root, with the new file beside the old content.
  EXPECT_EQ(built.root->GetRecord()->GetState(), 0);
  const CFileNode* fresh = Child(built.root.get(), L"NEW.TXT");
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->GetRecord()->GetState(), 0);

  // The old files, under numbered folders (below the root or "LOST DIR"),
  // marked deleted, with their bytes.
  const std::map<std::string, std::string> old = {
      {"IMG_0001.JPG", "IMG_0001.JPG"}, {"IMG_0002.JPG", "IMG_0002.JPG"}, {"IMG_0003.JPG", "IMG_0003.JPG"},
      {"Song of the summer.mp3", "Song of the summer.mp3"}, {"Letter to grandma.txt", "Letter to grandma.txt"}};
  // Keys are names in the tree and values are the fixture files with the original bytes; here they
  // are the same.
  std::set<std::string> seen;
  for (const Entry& e : Walk(built.root.get())) {
    const std::string name = Narrow(e.node->GetName());
    if (e.node->IsFolder() && IsReconstructedName(e.node->GetName())) {
      // Each numbered folder must carry exactly state 0x29. Its parent must be the root, another
      // numbered folder or "LOST DIR".
      EXPECT_EQ(e.node->GetRecord()->GetState(), 0x29) << e.path;
      const CFileNode* parent = e.node->GetParent();
      EXPECT_TRUE(parent == built.root.get() || IsReconstructedName(parent->GetName()) ||
                  std::wstring(parent->GetName()) == L"LOST DIR")
          << e.path;
    }
    const auto it = old.find(name);
    if (it == old.end() || e.node->IsFolder()) continue;
    seen.insert(name);
    EXPECT_TRUE(e.node->GetRecord()->GetState() & STATE_DELETED) << e.path;
    // This holds for files under a numbered folder and under "LOST DIR" alike.
    EXPECT_NE(e.path.find("DIR"), std::string::npos) << e.path;
    const std::vector<uint8_t> original = qmtest::ReadFileBytes((qmtest::FixtureDir(image) / it->second).string());
    EXPECT_EQ(ReadByExtents(&disk, e.node), original) << e.path;
  }
  EXPECT_EQ(seen.size(), old.size());
  // The folders of the old root named cluster 0 as their parent.
  size_t underRoot = 0;
  for (const CFileNode* c = built.root->GetFirstChild(); c; c = c->GetNextSibling()) {
    // Only direct children of the root are counted.
    if (IsReconstructedName(c->GetName())) ++underRoot;
  }
  EXPECT_GE(underRoot, 2u);
}

TEST(FATDirectoryBuilder, DeletedFat32FolderWithTruncatedClusterIsShownOnce) {
  QM_FIXTURE(image, "fat32_highdelete");
  CDiskDev disk(image);
  ASSERT_GT(disk.GetSectorCount(), 0u);
  BuiltTree built = ScanAndBuildFat(&disk);
  ASSERT_NE(built.root, nullptr);
  const CFileNode* keep = Child(built.root.get(), L"KEEP");
  ASSERT_NE(keep, nullptr);
  size_t folders = 0;
  const CFileNode* gone = nullptr;
  for (const CFileNode* c = keep->GetFirstChild(); c; c = c->GetNextSibling()) {
    if (!c->IsFolder()) continue;
    ++folders;
    gone = c;
  }
  ASSERT_EQ(folders, 1u);
  EXPECT_EQ(std::wstring(gone->GetName()), L"Gone folder");
  EXPECT_EQ(gone->GetRecord()->GetState(), STATE_DELETED);
  // A first cluster above 65535 needs more than 16 bits, so the high half of the entry's cluster
  // number was kept.
  EXPECT_GT(static_cast<const CFATFileProperties*>(gone->GetRecord())->GetFirstCluster(), 65535u);
  // An 8.3 name shows its deleted mark as "#"; a long name is whole.
  const std::pair<const wchar_t*, const char*> files[] = {{L"photo one.jpg", "photo one.jpg"}, {L"#OTE.TXT", "NOTE.TXT"}};
  for (const auto& [name, original] : files) {
    SCOPED_TRACE(original);
    const CFileNode* f = Child(gone, name);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetRecord()->GetState(), STATE_DELETED);
    const std::vector<uint8_t> bytes =
        qmtest::ReadFileBytes((qmtest::FixtureDir(image) / "src/KEEP/Gone folder" / original).string());
    // Each deleted file reads back byte for byte as the source file it was copied from.
    EXPECT_EQ(ReadByExtents(&disk, f), bytes);
  }
  // No second copy of the folder anywhere.
  for (const Entry& e : Walk(built.root.get())) {
    // Child on a file node finds nothing, so walking every node checks every folder for a second
    // copy.
    if (e.node != gone) {
      EXPECT_EQ(Child(e.node, L"photo one.jpg"), nullptr) << e.path;
    }
  }
  EXPECT_EQ(Child(built.root.get(), L"LOST DIR"), nullptr) << "an empty LOST DIR is removed";
}

TEST(FATDirectoryBuilder, ReconstructedFolderNumbersRunOnAcrossScans) {
  QM_FIXTURE(image, "fat32_quickformat");
  CDiskDev disk(image);
  ASSERT_GT(disk.GetSectorCount(), 0u);
  // Each call runs a whole new scan and build on the same disk. It returns the sorted numbers that
  // follow "DIR".
  const auto numbers = [&] {
    BuiltTree built = ScanAndBuildFat(&disk);
    std::vector<int> n;
    for (const Entry& e : Walk(built.root.get())) {
      if (IsReconstructedName(e.node->GetName())) n.push_back(std::stoi(Narrow(e.node->GetName()).substr(3)));
    }
    std::sort(n.begin(), n.end());
    return n;
  };
  const std::vector<int> first = numbers();
  const std::vector<int> second = numbers();
  ASSERT_FALSE(first.empty());
  ASSERT_EQ(first.size(), second.size());
  // Every number from the second build lies above the first build's highest, so numbering does not
  // restart between builds in one process.
  EXPECT_GT(second.front(), first.back());
}

TEST(FATDirectoryBuilder, CancellingDropsTheWholeTree) {
  QM_FIXTURE(image, "fat16_mbr");
  CDiskDev disk(image);
  ASSERT_GT(disk.GetSectorCount(), 0u);
  // The callback cancels at the first, fourth and ninth call. Stopping at the start, early or
  // later in the build must all give no tree.
  for (int polls : {0, 3, 8}) {
    SCOPED_TRACE(polls);
    CancelAfter cancel(polls);
    BuiltTree built = ScanAndBuildFat(&disk, &cancel);
    EXPECT_EQ(built.root, nullptr);
  }
}

namespace {

const CFATFileProperties* FatRecordOf(const CFileNode* n) {
  // The cast is unchecked, so this is only for nodes of a FAT tree.
  return static_cast<const CFATFileProperties*>(n->GetRecord());
}

// Writes a 12-bit FAT entry into the first FAT of the floppy fixture
// (sectors 1 to 9).
void PatchFat12(CPatchedDev& dev, uint32_t cluster, uint16_t value) {
  std::vector<uint8_t> fat(9 * 512);
  ASSERT_TRUE(dev.ReadSectors(fat.data(), 1, 9));
  // FAT12 entries take 1.5 bytes, so an entry starts at byte cluster × 3 / 2 and spans two bytes.
  // Even clusters use the low 12 bits of that 16-bit word and odd clusters the high 12. Cluster 4
  // sits at byte 6 and keeps the top nibble; cluster 5 sits at byte 7 and keeps the bottom nibble.
  const size_t at = size_t{cluster} * 3 / 2;
  uint16_t word = static_cast<uint16_t>(fat[at] | (fat[at + 1] << 8));
  // value is expected to fit in 12 bits; the neighbour's nibble is kept by the mask.
  word = (cluster & 1) ? static_cast<uint16_t>((word & 0x000F) | (value << 4))
                       : static_cast<uint16_t>((word & 0xF000) | value);
  fat[at] = static_cast<uint8_t>(word);
  fat[at + 1] = static_cast<uint8_t>(word >> 8);
  // All nine sectors are written back as patches, though one entry changes at most two bytes.
  for (uint64_t s = 0; s < 9; ++s) dev.Patch(1 + s, std::vector<uint8_t>(fat.begin() + s * 512, fat.begin() + (s + 1) * 512));
}

}  // namespace

TEST(FATDirectoryBuilder, WithoutFatCopiesFilesFollowTheirFirstCluster) {
  struct Case {
    const char* fixture;
    uint64_t boot;
  };
  for (const Case& c : {Case{"fat16_mbr", 2048}, Case{"fat32_card", 0}}) {
    SCOPED_TRACE(c.fixture);
    QM_FIXTURE(image, c.fixture);
    CDiskDev disk(image);
    ASSERT_GT(disk.GetSectorCount(), 0u);
    std::vector<uint8_t> boot(512);
    ASSERT_TRUE(disk.ReadSectors(boot.data(), c.boot, 1));
    // Reserved sectors are at bytes 14–15. The FAT size is the 16-bit field at 22 when that is
    // non-zero; otherwise the low three bytes of the 32-bit FAT32 field at 36 are used.
    const uint32_t reserved = boot[14] | (boot[15] << 8);
    // The whole OR is the condition, since | binds tighter than ?:.
    const uint32_t fatSectors = boot[22] | (boot[23] << 8) ? boot[22] | (boot[23] << 8)
                                                           : boot[36] | (boot[37] << 8) | (boot[38] << 16);
    CPatchedDev dev(&disk);
    // Zeroes the first sector of each of the two FATs, which lie right after the reserved sectors.
    dev.Zero(c.boot + reserved, 1);
    dev.Zero(c.boot + reserved + fatSectors, 1);
    BuiltTree built = ScanAndBuildFat(&dev);
    ASSERT_NE(built.root, nullptr);
    // The evidence-flag bits in 0x3C0 are expected to be clear.
    EXPECT_EQ(built.partition->evidenceFlags & 0x3C0, 0u);
    // mtools writes files in one piece, so every live file still reads back.
    const std::map<std::string, LiveFile> expected = ReadManifest(image);
    size_t checked = 0;
    for (const Entry& e : Walk(built.root.get())) {
      const auto it = expected.find(e.path);
      if (it == expected.end() || e.node->GetRecord()->GetState() != 0) continue;
      IDataRunList* runs = e.node->GetRecord()->GetDataRunList();
      ASSERT_NE(runs, nullptr) << e.path;
      // With no FAT, the extents come from the first cluster and the size alone, which gives a
      // single run.
      EXPECT_EQ(runs->RunCount(), 1u) << e.path;
      EXPECT_EQ(Sha256(ReadByExtents(&disk, e.node)), it->second.sha256) << e.path;
      ++checked;
    }
    if (std::string(c.fixture) == "fat16_mbr") {
      EXPECT_EQ(checked, expected.size());
      continue;
    }
    // Without a FAT only the first cluster of MANY is read: its second
    // cluster is a folder part of its own, under "LOST DIR".
    EXPECT_EQ(checked, expected.size() - 3);
    // Three manifest files are listed only in that second cluster, so they are missing from MANY
    // and appear in the numbered part below.
    const CFileNode* lost = Child(built.root.get(), L"LOST DIR");
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->GetRecord()->GetState(), 0x09);
    const CFileNode* part = lost->GetFirstChild();
    ASSERT_NE(part, nullptr);
    EXPECT_TRUE(IsReconstructedName(part->GetName()));
    // The numbered part carries kNoCluster rather than a cluster of MANY.
    EXPECT_EQ(FatRecordOf(part)->GetFirstCluster(), kNoCluster);
    std::map<uint64_t, const CFileNode*> bySize;
    // Keyed by size, so three entries also mean three different sizes. The 5000-byte file is the
    // long-named one.
    for (const CFileNode* f = part->GetFirstChild(); f; f = f->GetNextSibling()) bySize[f->GetRecord()->GetSize()] = f;
    ASSERT_EQ(bySize.size(), 3u);
    ASSERT_TRUE(bySize.count(5000));
    EXPECT_EQ(Sha256(ReadByExtents(&disk, bySize[5000])), expected.at("MANY/The long name that crosses a cluster.txt").sha256);
    EXPECT_EQ(bySize[5000]->GetRecord()->GetState(), STATE_DELETED) << "files of a numbered folder count as deleted";
  }
}

TEST(FATDirectoryBuilder, LoopingChainsEndAndRepeatedEntriesShowOnce) {
  QM_FIXTURE(image, "fat12_floppy");
  CDiskDev disk(image);
  ASSERT_GT(disk.GetSectorCount(), 0u);
  BuiltTree plain = ScanAndBuildFat(&disk);
  ASSERT_NE(plain.root, nullptr);
  const CFileNode* sub = Child(plain.root.get(), L"SUB");
  ASSERT_NE(sub, nullptr);
  const CFileNode* longFile = Child(sub, L"Long file name.txt");
  ASSERT_NE(longFile, nullptr);
  // These clusters come from the unpatched build, taken before any patch.
  const uint32_t subCluster = FatRecordOf(sub)->GetFirstCluster();
  const uint32_t fileCluster = FatRecordOf(longFile)->GetFirstCluster();

  CPatchedDev dev(&disk);
  // The folder's FAT entry points at itself, and the file's second cluster points back to its
  // first.
  PatchFat12(dev, subCluster, static_cast<uint16_t>(subCluster));        // folder chain onto itself
  PatchFat12(dev, fileCluster + 1, static_cast<uint16_t>(fileCluster));  // file chain back to its start
  // The file claims nearly 4 GiB: following the loop until that is reached
  // would take millions of runs.
  const uint64_t subSector = 33 + subCluster - 2;
  std::vector<uint8_t> listing(512);
  // The floppy's data area starts at sector 33 with one sector per cluster, so cluster n lies at
  // 33 + n − 2. Only SUB's first sector, 16 entries, is searched.
  ASSERT_TRUE(disk.ReadSectors(listing.data(), subSector, 1));
  bool patched = false;
  for (size_t i = 0; i < 16 && !patched; ++i) {
    const uint32_t cluster = listing[i * 32 + 26] | (listing[i * 32 + 27] << 8);
    // Entries with attribute 0x0F at byte 11 are long-name parts and are skipped. Bytes 26–27 hold
    // the low first cluster. Setting byte 31, the size's top byte, to 0xF0 makes the size at least
    // 0xF0000000.
    if (listing[i * 32 + 11] != 0x0F && cluster == fileCluster) {
      listing[i * 32 + 31] = 0xF0;
      patched = true;
    }
  }
  ASSERT_TRUE(patched);
  dev.Patch(subSector, listing);
  // README.TXT listed twice in a row in the root directory.
  std::vector<uint8_t> root(512);
  // Sector 19 is the first root-directory sector, after the boot sector and two FATs of 9 sectors
  // each.
  ASSERT_TRUE(disk.ReadSectors(root.data(), 19, 1));
  size_t readme = 0, free = 0;
  for (size_t i = 0; i < 16; ++i) {
    if (std::memcmp(&root[i * 32], "README  TXT", 11) == 0) readme = i;
    // The first entry starting with 0 ends the directory. It must be the slot right after
    // README.TXT so that the copy sits next to the original.
    if (root[i * 32] == 0 && !free) free = i;
  }
  ASSERT_EQ(free, readme + 1);
  std::memcpy(&root[free * 32], &root[readme * 32], 32);
  dev.Patch(19, root);

  BuiltTree built = ScanAndBuildFat(&dev);
  ASSERT_NE(built.root, nullptr);
  size_t readmes = 0;
  // Counting by name shows that the repeated entry gave one node.
  for (const CFileNode* c = built.root->GetFirstChild(); c; c = c->GetNextSibling()) readmes += std::wstring(c->GetName()) == L"README.TXT";
  EXPECT_EQ(readmes, 1u);
  const CFileNode* patchedSub = Child(built.root.get(), L"SUB");
  ASSERT_NE(patchedSub, nullptr);
  const CFileNode* looping = Child(patchedSub, L"Long file name.txt");
  ASSERT_NE(looping, nullptr);
  // The size stays as the patched entry gives it.
  EXPECT_GT(looping->GetRecord()->GetSize(), 0xF0000000u);
  EXPECT_EQ(looping->GetRecord()->GetDataRunList(), nullptr) << "a chain longer than the volume gives no extents";
}

TEST(FATDirectoryBuilder, DeletedFileSkipsClustersOfOtherChains) {
  QM_FIXTURE(image, "fat12_floppy");
  CDiskDev disk(image);
  ASSERT_GT(disk.GetSectorCount(), 0u);
  BuiltTree plain = ScanAndBuildFat(&disk);
  ASSERT_NE(plain.root, nullptr);
  const CFileNode* erased = Child(Child(plain.root.get(), L"SUB"), L"#RASED.TXT");
  ASSERT_NE(erased, nullptr);
  EXPECT_EQ(erased->GetRecord()->GetState(), STATE_DELETED);
  const uint32_t first = FatRecordOf(erased)->GetFirstCluster();
  // 700 bytes fill two 512-byte clusters.
  ASSERT_EQ(erased->GetRecord()->GetSize(), 700u);
  ASSERT_EQ(erased->GetRecord()->GetDataRunList()->Runs().size(), 1u);
  // Run starts count clusters from the data area, so cluster first is run start first − 2.
  EXPECT_EQ(erased->GetRecord()->GetDataRunList()->Runs()[0].start, first - 2);
  EXPECT_EQ(erased->GetRecord()->GetDataRunList()->Runs()[0].count, 2u);

  // A one-cluster file written since over the second cluster. The three
  // clusters after it hold PIC.JPG, copied after ERASED.TXT: skipped too.
  CPatchedDev dev(&disk);
  // 0xFFF marks the end of a FAT12 chain, so cluster first + 1 now reads as a one-cluster file.
  PatchFat12(dev, first + 1, 0xFFF);
  BuiltTree built = ScanAndBuildFat(&dev);
  ASSERT_NE(built.root, nullptr);
  const CFileNode* skipping = Child(Child(built.root.get(), L"SUB"), L"#RASED.TXT");
  ASSERT_NE(skipping, nullptr);
  const auto& runs = skipping->GetRecord()->GetDataRunList()->Runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].start, first - 2);
  EXPECT_EQ(runs[0].count, 1u);
  // The second cluster is first + 5, after first + 1 and PIC.JPG's three clusters; it is stored as
  // start first + 3.
  EXPECT_EQ(runs[1].start, first + 3);
  EXPECT_EQ(runs[1].count, 1u);

  // A file written since whose chain passes through the second cluster:
  // that cluster is its bytes, not the deleted file's.
  CPatchedDev middle(&disk);
  // Cluster first + 1 now leads on to first + 5 instead of ending there. The expected runs are the
  // same as above.
  PatchFat12(middle, first + 1, first + 5);
  BuiltTree rebuilt = ScanAndBuildFat(&middle);
  ASSERT_NE(rebuilt.root, nullptr);
  const CFileNode* around = Child(Child(rebuilt.root.get(), L"SUB"), L"#RASED.TXT");
  ASSERT_NE(around, nullptr);
  const auto& aroundRuns = around->GetRecord()->GetDataRunList()->Runs();
  ASSERT_EQ(aroundRuns.size(), 2u);
  EXPECT_EQ(aroundRuns[0].start, first - 2);
  EXPECT_EQ(aroundRuns[1].start, first + 3);
}

TEST(FATDirectoryBuilder, FolderBelowItsParentsClusterKeepsItsFilesLiveAndWhole) {
  // The scan meets A/B (and what it holds) before A's listing names it.
  std::string version;
  if (qmtest::RunCommand("fls -V 2>/dev/null", &version) != 0) GTEST_SKIP() << "fls (sleuthkit) is not installed";
  QM_FIXTURE(image, "fat_nexthint");
  // The fixture folder holds two images, and both are checked the same way.
  for (const char* name : {"fat_nexthint.img", "fat16.img"}) {
    SCOPED_TRACE(name);
    const std::string path = (qmtest::FixtureDir(image) / name).string();
    CDiskDev disk(path);
    ASSERT_GT(disk.GetSectorCount(), 0u);
    BuiltTree built = ScanAndBuildFat(&disk);
    ASSERT_NE(built.root, nullptr);
    std::map<std::string, const CFileNode*> ours;
    for (const Entry& e : Walk(built.root.get())) {
      // No entry on these volumes may be marked deleted.
      EXPECT_EQ(e.node->GetRecord()->GetState() & STATE_DELETED, 0) << e.path;
      if (!e.node->IsFolder()) ours[e.path] = e.node;
    }
    std::string listing;
    // -F lists files only and -p gives full paths. Lines with '*' are deleted entries and are
    // skipped below.
    ASSERT_EQ(qmtest::RunCommand("fls -r -p -F '" + path + "'", &listing), 0);
    std::istringstream lines(listing);
    std::string line;
    size_t theirs = 0;
    while (std::getline(lines, line)) {
      // "r/r 37:\tA/B/FILE1.BIN"
      const size_t space = line.find(' ');
      const size_t tab = line.find('\t');
      if (line.rfind("r/r ", 0) != 0 || tab == std::string::npos || line.find('*') != std::string::npos) continue;
      // The inode is the number between the first space and the colon, such as 37. icat prints
      // that file's bytes.
      const std::string inode = line.substr(space + 1, line.find(':') - space - 1);
      const std::string file = line.substr(tab + 1);
      SCOPED_TRACE(file);
      ++theirs;
      ASSERT_TRUE(ours.count(file));
      std::string icat;
      ASSERT_EQ(qmtest::RunCommand("icat '" + path + "' " + inode, &icat), 0);
      const std::vector<uint8_t> bytes = ReadByExtents(&disk, ours[file]);
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), icat);
    }
    // Both sides must hold the same four files.
    EXPECT_EQ(theirs, 4u);
    EXPECT_EQ(ours.size(), theirs);
  }
}

TEST(FATDirectoryBuilder, LostVolumeReadsARootThatListsOnlyOneFolder) {
  // A camera's root often holds DCIM alone: too little to pass for folder
  // content, yet it names DCIM, whose ".." names the root.
  QM_FIXTURE(image, "fat32_wiped_cards");
  uint64_t dataStart = 0;
  // geometry.txt gives the first sector of the data area, where the root's first cluster starts.
  std::ifstream(qmtest::FixtureDir(image) / "geometry.txt") >> dataStart;
  CDiskDev disk(image);
  ASSERT_GT(disk.GetSectorCount(), 0u);
  std::vector<uint8_t> root(512);
  ASSERT_TRUE(disk.ReadSectors(root.data(), dataStart, 1));
  std::vector<uint8_t> onlyDcim(512, 0);
  // The root's first sector is rebuilt holding only its DCIM entry. Every other entry is zero, so
  // the listing ends right after DCIM.
  for (size_t i = 0; i < 16; ++i) {
    if (std::memcmp(&root[i * 32], "DCIM       ", 11) == 0) std::memcpy(onlyDcim.data(), &root[i * 32], 32);
  }
  ASSERT_NE(onlyDcim[0], 0) << "DCIM is listed in the root";
  CPatchedDev dev(&disk);
  dev.Patch(dataStart, onlyDcim);
  BuiltTree built = ScanAndBuildFat(&dev);
  ASSERT_NE(built.root, nullptr);
  // The folder flag is the only evidence flag set.
  EXPECT_EQ(built.partition->evidenceFlags, uint32_t{FAT_EVIDENCE_FOLDER}) << "known from its folders alone";
  const CFileNode* dcim = Child(built.root.get(), L"DCIM");
  ASSERT_NE(dcim, nullptr);
  EXPECT_EQ(dcim->GetRecord()->GetState(), 0);
  const CFileNode* camera = Child(dcim, L"100CANON");
  ASSERT_NE(camera, nullptr);
  const CFileNode* photo = Child(camera, L"IMG_0001.JPG");
  ASSERT_NE(photo, nullptr);
  // The whole chain DCIM/100CANON/IMG_0001.JPG is live.
  EXPECT_EQ(photo->GetRecord()->GetState(), 0);
}

TEST(FATDirectoryBuilder, DotEntriesInTheMiddleOfAFolderAreSkipped) {
  QM_FIXTURE(image, "fat_dot_entries");
  CDiskDev disk(image);
  ASSERT_GT(disk.GetSectorCount(), 0u);
  BuiltTree built = ScanAndBuildFat(&disk);
  ASSERT_NE(built.root, nullptr);
  const CFileNode* dots = Child(built.root.get(), L"DOTS");
  ASSERT_NE(dots, nullptr);
  std::set<std::string> listed;
  for (const CFileNode* c = dots->GetFirstChild(); c; c = c->GetNextSibling()) listed.insert(Narrow(c->GetName()));
  std::set<std::string> expected;
  std::ifstream names(qmtest::FixtureDir(image) / "names.txt");
  for (std::string line; std::getline(names, line);) expected.insert(line);
  EXPECT_EQ(expected.size(), 24u);
  // The sets must be equal: no "." or ".." entry is listed, and none of the 24 names is missing.
  EXPECT_EQ(listed, expected);
}
