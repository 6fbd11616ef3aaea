// Saved scans: round trips over scans of real volumes (the reopened tree is
// the same tree and recovers the same bytes), sources that changed since,
// and files that are cut short, damaged, foreign or from a newer version.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "HandTree.h"
#include "TestSupport.h"
#include "app/WideText.h"
#include "fs/FileNode.h"
#include "fs/fat/FATFileProperties.h"
#include "fs/ntfs/NTFSFileProperties.h"
#include "partition/PartitionTableAnalyze.h"
#include "raw/RAWFileProperties.h"
#include "scan/BuildRootFileNode.h"
#include "scan/ReadFileToMemory.h"
#include "scan/RecoverCheckedTree.h"
#include "scan/RecoveryJob.h"
#include "scan/ScanDecoder.h"
#include "scan/ScanEncoder.h"
#include "scan/ScanFile.h"
#include "scan/ScanFileFormat.h"
#include "scan/Sha256.h"
#include "scan/SourceIdentity.h"
#include "storage/DiskDev.h"

namespace fs = std::filesystem;
using namespace handtree;

namespace {

// Every field the front ends, the search and the writer read, one line a
// node, depth first.
std::string DumpTree(const CFileNode* top) {
  std::ostringstream out;
  std::vector<std::pair<const CFileNode*, int>> pending{{top, 0}};
  while (!pending.empty()) {
    auto [n, depth] = pending.back();
    pending.pop_back();
    out << depth << " ";
    if (n->IsFileSystemRoot()) {
      const auto* f = static_cast<const CFileSystemNode*>(n);
      uint64_t base = 0;
      int spu = 0;
      f->GetLocation(&base, &spu);
      uint8_t info[kVolumeInfoSize];
      f->GetVolumeInfo(info);
      const TreeStatistics& s = f->Statistics();
      out << "[fs type=" << f->GetFileSystemType() << " base=" << base << " spu=" << spu << " label="
          << WideToUtf8(f->GetLabel()) << " files=" << s.files << "/" << s.checkedFiles << " bytes=" << s.bytes << "/" << s.checkedBytes << " info=";
      for (uint8_t b : info) out << int(b) << ",";
      out << "] ";
    }
    if (const IFileProperties* r = n->GetRecord()) {
      out << typeid(*r).name() << " \"" << WideToUtf8(r->GetName()) << "\" len=" << r->GetNameLength()
          << " size=" << r->GetSize() << " attr=" << r->GetAttributes() << " times=" << r->GetCreationTime() << ","
          << r->GetModificationTime() << "," << r->GetAccessTime() << " state=" << r->GetState()
          << " check=" << int(r->GetCheckState()) << " mark=" << int(r->GetMark()) << " valid=" << r->GetValidFields();
      if (auto* carved = dynamic_cast<const CRAWFileProperties*>(r)) out << " carved=" << WideToUtf8(carved->GetCarvedName());
      if (auto* fat = dynamic_cast<const CFATFileProperties*>(r)) {
        out << " clusters=" << fat->GetFirstCluster() << "," << fat->GetParentCluster();
      }
      if (auto* ntfs = dynamic_cast<const CNTFSFileProperties*>(r)) {
        out << " record=" << ntfs->GetRecordSector() << " ext=";
        for (uint64_t s : ntfs->GetExtensionSectors()) out << s << ",";
      }
      if (const IDataRunList* runs = r->GetDataRunList()) {
        out << " " << typeid(*runs).name() << " resident=" << runs->IsResident() << "@" << runs->GetResidentData()
            << " runs=";
        for (const DataRun& run : runs->Runs()) out << run.start << "+" << run.count << " ";
      }
    } else {
      out << "(no record)";
    }
    out << "\n";
    std::vector<const CFileNode*> children;
    for (const CFileNode* c = n->GetFirstChild(); c; c = c->GetNextSibling()) children.push_back(c);
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.emplace_back(*it, depth + 1);
  }
  return out.str();
}

// "" when the dumps are equal, else their first differing lines (the
// dumps of deep trees are too long for a full diff).
std::string FirstDifference(const std::string& a, const std::string& b) {
  std::istringstream x(a), y(b);
  std::string la, lb;
  for (int line = 1;; ++line) {
    const bool moreA = static_cast<bool>(std::getline(x, la));
    const bool moreB = static_cast<bool>(std::getline(y, lb));
    if (!moreA && !moreB) return "";
    if (moreA != moreB || la != lb) return "line " + std::to_string(line) + ":\n  " + la + "\n  " + lb;
  }
}

// Every file written below folder, by path, with its bytes and, when the
// writer set it from the record (it lies before the test began), its time.
std::map<std::string, std::pair<std::vector<uint8_t>, int64_t>> Written(const fs::path& folder,
                                                                       fs::file_time_type began) {
  std::map<std::string, std::pair<std::vector<uint8_t>, int64_t>> out;
  for (auto& e : fs::recursive_directory_iterator(folder)) {
    if (!e.is_regular_file()) continue;
    const fs::file_time_type t = e.last_write_time();
    out[fs::relative(e.path(), folder).string()] = {qmtest::ReadFileBytes(e.path().string()),
                                                    t < began ? t.time_since_epoch().count() : 0};
  }
  return out;
}

// The partitions of a disk as its table gives them, as the front ends
// pass them to a scan.
std::vector<PartitionEntry> EntriesOf(IStorageDev* disk) {
  std::vector<PartitionRecord> records;
  AnalysePartitionTable(disk, records);
  std::vector<PartitionEntry> entries;
  for (const PartitionRecord& r : records) entries.push_back({r.fileSystemType, r.startSector, r.length});
  return entries;
}

// Ticks everything and recovers every file system into a new folder.
fs::path RecoverAll(CFileSystemNode* root, IStorageDev* device, const fs::path& target, size_t* files,
                    size_t* failed) {
  fs::create_directories(target);
  root->SetCheckState(root, false, CHECK_FULL);
  RecoveryJob job;
  job.device = device;
  for (CFileNode* c = root->GetFirstChild(); c; c = c->GetNextSibling()) {
    if (c->IsFileSystemRoot()) {
      EXPECT_EQ(RecoverCheckedTree(job, c, target.string()), 1);
    }
  }
  *failed = job.Count(FILE_FAILED);
  *files = job.filesWritten;
  return target;
}

// The first count files of the tree, depth first.
std::vector<CFileNode*> FirstFiles(CFileNode* top, size_t count) {
  std::vector<CFileNode*> files;
  std::vector<CFileNode*> pending{top};
  while (!pending.empty() && files.size() < count) {
    CFileNode* n = pending.back();
    pending.pop_back();
    if (n != top && !n->IsFolder()) files.push_back(n);
    std::vector<CFileNode*> children;
    for (CFileNode* c = n->GetFirstChild(); c; c = c->GetNextSibling()) children.push_back(c);
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  return files;
}

qm::ScanFacts FactsOf(IStorageDev* device, const std::string& path, const ScanReport& report) {
  qm::ScanFacts facts;
  facts.source.path = path;
  facts.source.sectorCount = device->GetSectorCount();
  facts.source.fingerprint = qm::ReadFingerprint(device);
  facts.partitions = report.partitions;
  facts.unreadable.Add(100, 8);
  facts.unreadable.Add(5000, 1);
  facts.savedAt = 133500000000000000ull;
  return facts;
}

// A small tree with records of every kind, for the damaged-file cases.
std::unique_ptr<CFileSystemNode> SmallTree() {
  std::unique_ptr<CFileSystemNode> root(FileSystemRoot(L"Root", 0, 0, 7));
  CFileSystemNode* fat = FileSystemRoot(L"1 FAT16", 100, 4, 1);
  root->AppendChild(fat);
  File(fat, L"a.jpg", 1000, FatRuns("5-7 9"));
  File(Folder(fat, L"DCIM"), L"b.jpg", 3000, FatRuns("20-30"));
  return root;
}

std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
  // A valid checksum for the patched contents: the file was written so.
  const size_t summed = bytes.size() - qm::kScanFileChecksumSize;
  const qm::Sha256Digest sum = qm::Sha256::Of(bytes.data(), summed);
  std::copy(sum.begin(), sum.end(), bytes.begin() + static_cast<std::ptrdiff_t>(summed));
  return bytes;
}

qm::ScanFileStatus Parse(const std::vector<uint8_t>& bytes) {
  qm::ScanFacts facts;
  std::unique_ptr<CFileSystemNode> root;
  return qm::ParseScanFileBytes(ByteSpan(bytes.data(), bytes.size()), &facts, &root);
}

class ScanFileRoundTrip : public ::testing::TestWithParam<const char*> {};

}  // namespace

// Scanned, recovered, saved, reopened and recovered again: the same tree
// and the same bytes (and times) in the same places; previews read the same.
TEST_P(ScanFileRoundTrip, ReopenedTreeIsTheSameAndRecoversTheSameBytes) {
  QM_FIXTURE(image, GetParam());
  CDiskDev device(image);
  ASSERT_GT(device.GetSectorCount(), 0u);
  const fs::file_time_type began = fs::file_time_type::clock::now() - std::chrono::seconds(2);
  ScanReport report;
  std::unique_ptr<CFileSystemNode> fresh(
      BuildRootFileNode(&device, nullptr, EntriesOf(&device), ScanProgress{}, &report));
  ASSERT_TRUE(fresh);
  ASSERT_TRUE(fresh->GetFirstChild());
  qmtest::TempDir work;
  size_t freshFiles = 0;
  // Deleted files whose clusters were taken again cannot be placed; the
  // reopened tree must fail exactly those.
  size_t freshFailed = 0;
  const auto before = Written(RecoverAll(fresh.get(), &device, work.path() / "fresh", &freshFiles, &freshFailed), began);
  ASSERT_GT(freshFiles, 0u);

  qm::ScanFacts facts = FactsOf(&device, image, report);
  facts.evidence = qm::ReadScanEvidence(&device, report.partitions, fresh.get());
  EXPECT_TRUE(facts.evidence.kept);
  EXPECT_FALSE(facts.evidence.heads.empty());
  const std::string file = (work.path() / "card.qms").string();
  std::wstring error;
  ASSERT_TRUE(qm::SaveScanFile(file, facts, fresh.get(), &error)) << WideToUtf8(error);
  qm::ScanFacts loadedFacts;
  std::unique_ptr<CFileSystemNode> reopened;
  ASSERT_TRUE(qm::LoadScanFile(file, &loadedFacts, &reopened, &error)) << WideToUtf8(error);

  EXPECT_EQ(FirstDifference(DumpTree(reopened.get()), DumpTree(fresh.get())), "");
  EXPECT_EQ(loadedFacts.source, facts.source);
  EXPECT_EQ(loadedFacts.unreadable.Ranges(), facts.unreadable.Ranges());
  EXPECT_EQ(loadedFacts.savedAt, facts.savedAt);
  ASSERT_EQ(loadedFacts.partitions.size(), report.partitions.size());
  for (size_t i = 0; i < report.partitions.size(); ++i) {
    EXPECT_EQ(loadedFacts.partitions[i].score, report.partitions[i].score);
    EXPECT_EQ(loadedFacts.partitions[i].bootSector, report.partitions[i].bootSector);
    EXPECT_EQ(loadedFacts.partitions[i].rebuilt, report.partitions[i].rebuilt);
  }
  EXPECT_TRUE(qm::SourceDifferences(loadedFacts.source, &device, "", "").empty());
  EXPECT_TRUE(loadedFacts.evidence == facts.evidence);
  EXPECT_TRUE(qm::MetadataDifferences(loadedFacts.evidence, &device).empty());
  for (CFileNode* n : FirstFiles(reopened.get(), 50)) EXPECT_TRUE(qm::FileHeadUnchanged(loadedFacts.evidence, n, &device));

  size_t reopenedFiles = 0, reopenedFailed = 0;
  const auto after = Written(RecoverAll(reopened.get(), &device, work.path() / "reopened", &reopenedFiles, &reopenedFailed), began);
  EXPECT_EQ(reopenedFiles, freshFiles);
  EXPECT_EQ(reopenedFailed, freshFailed);
  EXPECT_EQ(after.size(), before.size());
  EXPECT_TRUE(after == before);

  // The preview reads the same bytes from either tree.
  const std::vector<CFileNode*> freshFiles20 = FirstFiles(fresh.get(), 20);
  const std::vector<CFileNode*> reopenedFiles20 = FirstFiles(reopened.get(), 20);
  ASSERT_EQ(reopenedFiles20.size(), freshFiles20.size());
  for (size_t i = 0; i < freshFiles20.size(); ++i) {
    RecoveryJob job;
    job.device = &device;
    std::vector<uint8_t> a, b;
    const bool readA = ReadFileToMemory(job, freshFiles20[i], &a);
    EXPECT_EQ(ReadFileToMemory(job, reopenedFiles20[i], &b), readA);
    EXPECT_TRUE(a == b) << WideToUtf8(freshFiles20[i]->GetName());
  }
}

INSTANTIATE_TEST_SUITE_P(Volumes, ScanFileRoundTrip,
                         ::testing::Values("fat32_card", "fat32_highdelete", "scan_whole_disk", "scan_writer_ntfs",
                                           "ntfs_healthy", "scan_raw_only", "exfat_deleted", "fat32_wiped_cards",
                                           "card_formatted_fragmented", "jpeg_two_pieces", "carved_names"));

// A changed byte in the first, a middle or the last sampled MiB, or a
// different size, is told apart; a byte outside the samples is not (the
// fingerprint samples, it does not read the whole device).
TEST(ScanFileSource, ChangedSourcesAreToldApart) {
  QM_FIXTURE(image, "scan_writer_fat16");
  qmtest::TempDir work;
  const std::string copy = (work.path() / "copy.img").string();
  fs::copy_file(image, copy);
  qm::SourceIdentity saved;
  uint64_t sectors = 0;
  {
    CDiskDev device(copy);
    sectors = device.GetSectorCount();
    saved.sectorCount = sectors;
    saved.fingerprint = qm::ReadFingerprint(&device);
    ASSERT_EQ(saved.fingerprint.size(), sectors > qm::kFingerprintSampleSectors ? 8u : 1u);
    EXPECT_TRUE(qm::SourceDifferences(saved, &device, "", "").empty());
  }
  auto differencesAfter = [&](uint64_t offset) {
    std::vector<uint8_t> bytes = qmtest::ReadFileBytes(copy);
    bytes[offset] ^= 0x01;
    qmtest::WriteFileBytes(copy, bytes);
    CDiskDev device(copy);
    std::vector<std::wstring> d = qm::SourceDifferences(saved, &device, "", "");
    bytes[offset] ^= 0x01;
    qmtest::WriteFileBytes(copy, bytes);
    return d;
  };
  const uint64_t middle = saved.fingerprint[3].firstSector * 512 + 4096;
  EXPECT_EQ(differencesAfter(100), std::vector<std::wstring>{L"its contents differ at 0 MiB"});
  EXPECT_EQ(differencesAfter(middle),
            std::vector<std::wstring>{L"its contents differ at " +
                                      std::to_wstring(saved.fingerprint[3].firstSector / 2048) + L" MiB"});
  EXPECT_EQ(differencesAfter(sectors * 512 - 1).size(), 1u);
  // Just past the first MiB lies outside every sample of a card this size.
  if (saved.fingerprint[1].firstSector > 2048) {
    EXPECT_TRUE(differencesAfter(2048 * 512).empty());
  }

  fs::resize_file(copy, sectors * 512 + 512);
  CDiskDev longer(copy);
  EXPECT_EQ(qm::SourceDifferences(saved, &longer, "", ""),
            std::vector<std::wstring>{L"its size differs: the scan was of " + std::to_wstring(sectors) +
                                      L" sectors, this source has " + std::to_wstring(sectors + 1)});

  // Model and serial count only where both sides know them.
  saved.model = "SanDisk SDSQ";
  saved.serial = "1234";
  fs::resize_file(copy, sectors * 512);
  CDiskDev same(copy);
  EXPECT_TRUE(qm::SourceDifferences(saved, &same, "", "").empty());
  EXPECT_TRUE(qm::SourceDifferences(saved, &same, "SanDisk SDSQ", "1234").empty());
  EXPECT_EQ(qm::SourceDifferences(saved, &same, "SanDisk SDSQ", "9999"),
            std::vector<std::wstring>{L"it is another device: the scan was of SanDisk SDSQ (1234), this is SanDisk SDSQ (9999)"});
}

// Cut short, changed, foreign, newer, or crafted with a valid checksum over
// nonsense: refused with the matching status and a sentence naming the file.
TEST(ScanFileDamage, DamagedForeignAndNewerFilesAreRefused) {
  auto root = SmallTree();
  qm::ScanFacts facts;
  facts.source.path = "/dev/sdz";
  facts.source.sectorCount = 4096;
  facts.source.fingerprint.resize(2);
  const std::vector<uint8_t> good = qm::MakeScanFileBytes(facts, root.get());
  ASSERT_EQ(Parse(good), qm::ScanFileStatus::kOk);

  using S = qm::ScanFileStatus;
  EXPECT_EQ(Parse({}), S::kNotAScanFile);
  EXPECT_EQ(Parse({0xFF, 0xD8, 0xFF, 0xE1, 0, 0x10, 'E', 'x', 'i', 'f'}), S::kNotAScanFile);
  const std::string text = "path,size\n/DCIM/a.jpg,1000\n";
  EXPECT_EQ(Parse(std::vector<uint8_t>(text.begin(), text.end())), S::kNotAScanFile);
  for (size_t cut : {size_t{8}, size_t{20}, size_t{qm::kScanFileHeaderSize + 3}, good.size() - 1}) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(Parse(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut))),
              S::kIncomplete);
  }
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  EXPECT_EQ(Parse(longer), S::kChecksumMismatch);
  // Any single flipped bit is caught, wherever it lies.
  for (size_t i = 0; i < good.size(); ++i) {
    for (int bit : {0, 5}) {
      std::vector<uint8_t> flipped = good;
      flipped[i] ^= static_cast<uint8_t>(1 << bit);
      const S s = Parse(flipped);
      ASSERT_NE(s, S::kOk) << "byte " << i;
      if (i >= qm::kScanFileHeaderSize) {
        ASSERT_EQ(s, S::kChecksumMismatch) << "byte " << i;
      }
    }
  }
  EXPECT_EQ(Parse(Patched(good, qm::kHeaderVersion, qm::kScanFileVersion + 1)), S::kNewerVersion);
  // The older format is read; it has no evidence of the file systems.
  {
    qm::ScanFacts older;
    std::unique_ptr<CFileSystemNode> tree;
    const std::vector<uint8_t> v1 = Patched(good, qm::kHeaderVersion, 1);
    ASSERT_EQ(qm::ParseScanFileBytes(ByteSpan(v1.data(), v1.size()), &older, &tree), S::kOk);
    EXPECT_FALSE(older.evidence.kept);
  }
  // A checksum that fits contents that do not inflate.
  std::vector<uint8_t> nonsense = good;
  for (size_t i = qm::kScanFileHeaderSize; i + qm::kScanFileChecksumSize < nonsense.size(); ++i) nonsense[i] = 0x5A;
  EXPECT_EQ(Parse(Patched(nonsense, qm::kHeaderFlags, qm::kScanFileDeflated)), S::kBadContents);

  // The sentences.
  qmtest::TempDir work;
  struct Case {
    std::vector<uint8_t> bytes;
    S status;
    std::wstring says;
  } cases[] = {
      {std::vector<uint8_t>(text.begin(), text.end()), S::kNotAScanFile, L"is not a Quillmark scan file"},
      {std::vector<uint8_t>(good.begin(), good.end() - 10), S::kIncomplete, L"is incomplete"},
      {Patched(good, qm::kHeaderVersion, 7), S::kNewerVersion, L"newer version of Quillmark (format 7)"},
      {longer, S::kChecksumMismatch, L"is damaged: its checksum"},
      {Patched(nonsense, qm::kHeaderFlags, qm::kScanFileDeflated), S::kBadContents, L"is damaged: its contents"},
  };
  for (const Case& c : cases) {
    const std::string path = (work.path() / "x.qms").string();
    qmtest::WriteFileBytes(path, c.bytes);
    qm::ScanFacts f;
    std::unique_ptr<CFileSystemNode> r;
    std::wstring error;
    S status = S::kOk;
    EXPECT_FALSE(qm::LoadScanFile(path, &f, &r, &error, &status));
    EXPECT_EQ(status, c.status);
    EXPECT_NE(error.find(Utf8ToWide(path)), std::wstring::npos) << WideToUtf8(error);
    EXPECT_NE(error.find(c.says), std::wstring::npos) << WideToUtf8(error);
    EXPECT_FALSE(r);
  }
  std::wstring error;
  qm::ScanFacts f;
  std::unique_ptr<CFileSystemNode> r;
  EXPECT_FALSE(qm::LoadScanFile((work.path() / "absent.qms").string(), &f, &r, &error));
  EXPECT_NE(error.find(L"cannot be read: No such file"), std::wstring::npos) << WideToUtf8(error);
}

// The file appears whole under its name or not at all; a folder that does
// not exist is said so.
TEST(ScanFileSave, WritesAtomicallyAndReportsFailures) {
  auto root = SmallTree();
  qm::ScanFacts facts;
  facts.source.fingerprint.resize(1);
  qmtest::TempDir work;
  const fs::path file = work.path() / "scan.qms";
  qmtest::WriteFileBytes(file.string(), std::vector<uint8_t>(100000, 'x'));
  std::wstring error;
  ASSERT_TRUE(qm::SaveScanFile(file.string(), facts, root.get(), &error));
  EXPECT_EQ(qmtest::ReadFileBytes(file.string()), qm::MakeScanFileBytes(facts, root.get()));
  size_t entries = 0;
  for (auto& e : fs::directory_iterator(work.path())) entries += e.path() == file ? 0 : 1;
  EXPECT_EQ(entries, 0u);

  const std::string nowhere = (work.path() / "missing" / "scan.qms").string();
  EXPECT_FALSE(qm::SaveScanFile(nowhere, facts, root.get(), &error));
  EXPECT_EQ(error, L"The scan cannot be saved to " + Utf8ToWide(nowhere) + L": No such file or directory.");
}

// Folders nested far deeper than a recursive reader could follow, names
// that are not valid Unicode, sparse runs and every record kind survive.
TEST(ScanFileSave, DeepTreesAndOddNamesSurvive) {
  std::unique_ptr<CFileSystemNode> root(FileSystemRoot(L"Root", 0, 0, 7));
  CFileSystemNode* ntfs = FileSystemRoot(L"NTFS", 2048, 8, 3);
  ntfs->SetLabel(L"LABEL");
  root->AppendChild(ntfs);
  CFileNode* deep = ntfs;
  for (int i = 0; i < 50000; ++i) deep = Folder(deep, L"d");
  auto odd = std::make_unique<CNTFSFileProperties>();
  odd->SetName(std::wstring{L'a', static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x10FFFF), L'\0', L'b'});
  odd->SetRecordSector(~0ull);
  odd->SetExtensionSectors({1, 2, 3});
  odd->SetState(STATE_DELETED | STATE_NAME_RESTORED | STATE_REASSEMBLED | STATE_DAMAGED);
  odd->SetCreationTime(~0ull);
  odd->SetModificationTime(1);
  auto runs = std::make_unique<CNoneResidentNTFSDataRunList>();
  runs->AppendRun({kSparseRunStart, 16});
  runs->AppendRun({~0ull - 1, 1});
  runs->AppendRun({7, 0});
  odd->SetDataRunList(std::move(runs));
  deep->AppendChild(new CFileNode(std::move(odd)));
  auto resident = std::make_unique<CNTFSFileProperties>();
  resident->SetName(L"tiny.txt");
  resident->SetDataRunList(std::make_unique<CResidentNTFSDataRunList>(123456, 0x98));
  ntfs->AppendChild(new CFileNode(std::move(resident)));
  auto carved = std::make_unique<CRAWFileProperties>();
  CRawFileInfo info;
  info.startSector = 99;
  info.size = 1025;
  carved->SetFromRawInfo(info);
  ntfs->AppendChild(new CFileNode(std::move(carved)));

  qm::ScanFacts facts;
  facts.source.fingerprint.resize(1);
  qm::ScanFacts loadedFacts;
  std::unique_ptr<CFileSystemNode> loaded;
  const std::vector<uint8_t> bytes = qm::MakeScanFileBytes(facts, root.get());
  ASSERT_EQ(qm::ParseScanFileBytes(ByteSpan(bytes.data(), bytes.size()), &loadedFacts, &loaded),
            qm::ScanFileStatus::kOk);
  EXPECT_EQ(FirstDifference(DumpTree(loaded.get()), DumpTree(root.get())), "");
}

// The evidence of a scan tells a changed FAT or folder apart, and a file
// whose first cluster changed from the files beside it; a change in the
// middle of a file's data is neither.
TEST(ScanFileSource, ChangedFileSystemAreasAndFileStartsAreToldApart) {
  QM_FIXTURE(image, "scan_writer_fat16");
  qmtest::TempDir work;
  const std::string copy = (work.path() / "copy.img").string();
  fs::copy_file(image, copy);
  ScanReport report;
  std::unique_ptr<CFileSystemNode> root;
  qm::ScanEvidence evidence;
  {
    CDiskDev device(copy);
    root.reset(BuildRootFileNode(&device, nullptr, EntriesOf(&device), ScanProgress{}, &report));
    ASSERT_TRUE(root);
    evidence = qm::ReadScanEvidence(&device, report.partitions, root.get());
  }
  const std::vector<CFileNode*> files = FirstFiles(root.get(), 100);
  auto after = [&](uint64_t offset, std::vector<std::wstring>* metadata) {
    std::vector<uint8_t> bytes = qmtest::ReadFileBytes(copy);
    bytes[offset] ^= 0x01;
    qmtest::WriteFileBytes(copy, bytes);
    CDiskDev device(copy);
    *metadata = qm::MetadataDifferences(evidence, &device);
    std::vector<std::wstring> changed;
    for (CFileNode* f : files) {
      if (!qm::FileHeadUnchanged(evidence, f, &device)) changed.push_back(f->GetName());
    }
    bytes[offset] ^= 0x01;
    qmtest::WriteFileBytes(copy, bytes);
    return changed;
  };
  std::vector<std::wstring> metadata;
  // The first FAT (sector 1 of this card).
  EXPECT_TRUE(after(512 + 10, &metadata).empty());
  ASSERT_EQ(metadata.size(), 1u);
  EXPECT_EQ(metadata[0].rfind(L"its file-system areas differ at sectors 0-", 0), 0u) << WideToUtf8(metadata[0]);

  uint64_t first = 0, count = 0;
  CFileNode* photo = nullptr;
  for (CFileNode* f : files) {
    if (std::wstring(f->GetName()) == L"IMG_0002.JPG") photo = f;
  }
  ASSERT_TRUE(photo);
  ASSERT_TRUE(qm::FileHeadPlace(photo, &first, &count));
  EXPECT_EQ(after(first * 512 + 700, &metadata), std::vector<std::wstring>{L"IMG_0002.JPG"});
  EXPECT_TRUE(metadata.empty());
  EXPECT_TRUE(after((first + count) * 512 + 700, &metadata).empty()) << "past the head";
  EXPECT_TRUE(metadata.empty());
}
