/*
 * Tests the recovery writer from tree to target folder. Trees built by hand over fixture images, a
 * pattern disk or a fault-injecting device go through RecoverCheckedTree, RecoverOneFile,
 * WriteRecoveredFile or ReadFileToMemory. The outcomes recorded in RecoveryJob and the files left
 * in a temporary target are then compared with the fixture's original copies. Further tests cover
 * the pieces the writer uses: unique names and temporary files, safe file names, LZNT1 decoding
 * and the OutputSink modes. FatCard builds the FAT16 layout tree that several tests reuse and
 * extend. RecordingCallback counts what is reported and can cancel.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "FaultInjectingDev.h"
#include "HandTree.h"
#include "PatternDev.h"
#include "TestSupport.h"
#include "fs/FileTime.h"
#include "fs/ntfs/Lznt1Decoder.h"
#include "fs/ntfs/NTFSFileProperties.h"
#include "scan/IFileRecoverCallback.h"
#include "scan/OutputSink.h"
#include "scan/ReadFileToMemory.h"
#include "scan/RecoverCheckedTree.h"
#include "scan/RecoverOneFile.h"
#include "scan/RecoveryJob.h"
#include "scan/SafeFileName.h"
#include "scan/UniqueNames.h"
#include "scan/WriteRecoveredFile.h"
#include "storage/DiskDev.h"

namespace fs = std::filesystem;
using namespace handtree;

namespace {

// FileDone and BytesWritten add up what the writer reports. Every callback returns 0, except
// BytesWritten, which returns -1 once the total reaches a non-zero cancelAfterBytes; the cancel
// test expects that to stop the job.
class RecordingCallback : public IFileRecoverCallback {
public:
  int BeginRecovery(int, uint64_t) override { return 0; }
  int FileDone(int n) override {
    files += n;
    return 0;
  }
  int BytesWritten(uint64_t n) override {
    bytes += n;
    // A cancelAfterBytes of 0 means the job is never cancelled.
    if (cancelAfterBytes && bytes >= cancelAfterBytes) return -1;
    return 0;
  }
  int BytesUnwritten(uint64_t) override { return 0; }
  int SetCurrentFile(const wchar_t* name) override {
    current.push_back(name);
    return 0;
  }
  int Poll() override { return 0; }

  int files = 0;
  uint64_t bytes = 0;
  uint64_t cancelAfterBytes = 0;
  std::vector<std::wstring> current;
};

// Each char becomes one wchar_t, so only ASCII names come through unchanged.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// The FAT16 writer fixture as a hand-built tree: every file of its layout,
// in its folders, ticked.
struct FatCard {
  // nodes maps each layout path, such as "notes/thousand.bin", to its file node, so tests can
  // change or reuse single files.
  std::string image;
  fs::path dir;
  uint64_t base = 0;
  std::vector<LayoutFile> files;
  std::unique_ptr<CFileSystemNode> root;
  std::map<std::string, CFileNode*> nodes;

  // The root is "1 FAT16" with 4 sectors per unit at the layout's base, and each layout line
  // becomes one file. Load returns false when the layout has no files, which every caller asserts
  // against.
  bool Load(const std::string& imagePath) {
    image = imagePath;
    dir = qmtest::FixtureDir(imagePath);
    files = ReadLayout((dir / "layout.txt").string(), &base);
    root.reset(FileSystemRoot(L"1 FAT16", base, 4, 1));
    std::map<std::string, CFileNode*> folders;
    for (const LayoutFile& f : files) {
      fs::path p(f.path);
      // Folders are made on demand and shared through the local map, so files in the same folder
      // land under one node.
      CFileNode* parent = FolderFor(root.get(), p.parent_path().string(), folders);
      std::unique_ptr<IDataRunList> runs;
      // A file whose layout has no extents, like the empty file, gets a null run list.
      if (!f.runs.empty()) runs = FatRuns(f.runs);
      // Only readonly.txt gets the read-only attribute. The first test checks that it arrives
      // without write bits.
      uint16_t attributes = f.path == "readonly.txt" ? ATTR_ARCHIVE | ATTR_READONLY : ATTR_ARCHIVE;
      nodes[f.path] = File(parent, Wide(p.filename().string()), f.size, std::move(runs), attributes);
    }
    return !files.empty();
  }
};

// This holds every entry that is not a directory, by path relative to top.
// recursive_directory_iterator does not follow directory links by default.
std::set<std::string> FilesUnder(const fs::path& top) {
  std::set<std::string> out;
  for (auto& e : fs::recursive_directory_iterator(top)) {
    if (!e.is_directory()) out.insert(fs::relative(e.path(), top).string());
  }
  return out;
}

}  // namespace

TEST(RecoveryWriter, FatFilesComeBackWithTheirBytesFoldersModeAndTime) {
  QM_FIXTURE(image, "scan_writer_fat16");
  FatCard card;
  ASSERT_TRUE(card.Load(image));
  // A modification and access time to restore on one file.
  const uint64_t mtime = FileTimeFromUnix(1622550896, 500000000);
  const uint64_t atime = FileTimeFromUnix(1622600000);
  // GetRecord returns the base type. The time setters belong to CCommonFileProperties, which
  // Record made.
  auto* photo = static_cast<CCommonFileProperties*>(card.nodes["DCIM/100CANON/IMG_0001.JPG"]->GetRecord());
  photo->SetModificationTime(mtime);
  photo->SetAccessTime(atime);

  CDiskDev device(image);
  ASSERT_GT(device.GetSectorCount(), 0u);
  qmtest::TempDir target;
  RecordingCallback callback;
  RecoveryJob job;
  job.callback = &callback;
  job.device = &device;
  // The writer puts everything under a new folder named after the volume root, and it is expected
  // to return 1.
  ASSERT_EQ(RecoverCheckedTree(job, card.root.get(), target.str()), 1);
  EXPECT_EQ(job.status, RECOVER_DONE);
  EXPECT_EQ(job.createdFolder, (target.path() / "1 FAT16").string());
  EXPECT_EQ(job.Count(FILE_COMPLETE), card.files.size());
  EXPECT_EQ(job.outcomes.size(), card.files.size());

  const fs::path out = job.createdFolder;
  // Before any read moves the access time.
  struct stat st;
  // stat runs before any ReadFileBytes below, because reading could move the access time checked
  // further on.
  ASSERT_EQ(stat((out / "readonly.txt").c_str(), &st), 0);
  // 0222 covers all write bits, and the read-only attribute must clear every one of them. An
  // ordinary file must keep the owner's write bit, 0200.
  EXPECT_EQ(st.st_mode & 0222, 0u);
  ASSERT_EQ(stat((out / "DCIM/100CANON/IMG_0001.JPG").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1622550896);
  EXPECT_EQ(st.st_mtim.tv_nsec, 500000000);
  EXPECT_EQ(st.st_atim.tv_sec, 1622600000);
  ASSERT_EQ(stat((out / "notes/thousand.bin").c_str(), &st), 0);
  EXPECT_NE(st.st_mode & 0200, 0u);
  uint64_t total = 0;
  for (const LayoutFile& f : card.files) {
    SCOPED_TRACE(f.path);
    // Live, deleted, fragmented, the 1,000-byte file over 2 KiB units and
    // the empty file all read back exactly.
    EXPECT_EQ(qmtest::ReadFileBytes((out / f.path).string()), qmtest::ReadFileBytes((card.dir / "orig" / f.path).string()));
    EXPECT_EQ(fs::file_size(out / f.path), f.size);
    total += f.size;
  }
  EXPECT_EQ(FilesUnder(out).size(), card.files.size());
  // There is one FileDone per file, and the bytes reported sum to the sizes; the empty file adds
  // 0.
  EXPECT_EQ(callback.files, static_cast<int>(card.files.size()));
  EXPECT_EQ(callback.bytes, total);
  EXPECT_EQ(job.filesWritten, card.files.size());
}

TEST(RecoveryWriter, RepeatedRunsAndSameNamesNeverOverwrite) {
  QM_FIXTURE(image, "scan_writer_fat16");
  FatCard card;
  ASSERT_TRUE(card.Load(image));
  // A second a.jpg in the same folder, and an unticked file.
  CFileNode* notes = card.nodes["notes/thousand.bin"]->GetParent();
  // The first a.jpg reuses the extents of the third layout line with a size of 1000. The second
  // a.jpg points at cluster 18, which the test expects to hold readonly.txt's bytes.
  File(notes, L"a.jpg", 1000, FatRuns(card.files[2].runs));
  File(notes, L"a.jpg", 16, FatRuns("18"));
  CFileNode* skipped = File(notes, L"skipped.bin", 16, FatRuns("18"));
  // CHECK_NONE unticks the file, so it must not be written.
  skipped->GetRecord()->SetCheckState(CHECK_NONE);

  CDiskDev device(image);
  ASSERT_GT(device.GetSectorCount(), 0u);
  qmtest::TempDir target;
  std::vector<std::string> made;
  // Three runs into the same target must each get a fresh folder, suffixed _000 and then _001, and
  // never merge into or overwrite an earlier one.
  for (int run = 0; run < 3; ++run) {
    RecoveryJob job;
    job.device = &device;
    ASSERT_EQ(RecoverCheckedTree(job, card.root.get(), target.str()), 1);
    made.push_back(fs::path(job.createdFolder).filename().string());
  }
  EXPECT_EQ(made, (std::vector<std::string>{"1 FAT16", "1 FAT16_000", "1 FAT16_001"}));
  const fs::path out = target.path() / "1 FAT16_001" / "notes";
  // Inside one run the first a.jpg keeps its name and the second becomes a_000.jpg.
  EXPECT_EQ(fs::file_size(out / "a.jpg"), 1000u);
  EXPECT_EQ(qmtest::ReadFileBytes((out / "a_000.jpg").string()),
            qmtest::ReadFileBytes((card.dir / "orig/readonly.txt").string()));
  EXPECT_FALSE(fs::exists(out / "skipped.bin"));
}

TEST(RecoveryWriter, NamesFromTheDiskStayInsideTheTarget) {
  QM_FIXTURE(image, "scan_writer_fat16");
  CDiskDev device(image);
  ASSERT_GT(device.GetSectorCount(), 0u);
  // A root named "..", folders ".." and ".", and names with "/" or a leading "/": names read from
  // a disk must not climb out of the target or point at absolute paths.
  std::unique_ptr<CFileSystemNode> root(FileSystemRoot(L"..", 100, 4, 1));
  CFileNode* up = Folder(root.get(), L"..");
  CFileNode* dot = Folder(up, L".");
  File(dot, L"../../escape.txt", 16, FatRuns("18"));
  File(up, L"..", 16, FatRuns("18"));
  File(root.get(), L"a/b", 16, FatRuns("18"));
  File(root.get(), L"/etc/passwd", 16, FatRuns("18"));

  qmtest::TempDir base;
  const fs::path target = base.path() / "target";
  fs::create_directory(target);
  RecoveryJob job;
  job.device = &device;
  ASSERT_EQ(RecoverCheckedTree(job, root.get(), target.string()), 1);
  // All four files are written under changed names; none is refused.
  EXPECT_EQ(job.filesWritten, 4u);
  // Nothing beside the target, everything below it.
  std::set<std::string> beside;
  for (auto& e : fs::directory_iterator(base.path())) beside.insert(e.path().filename().string());
  EXPECT_EQ(beside, std::set<std::string>{"target"});
  // Each ".." becomes "__", "." becomes "_", and every "/" becomes "_". So "../../escape.txt" ends
  // up inside "_", inside "__", inside the root "__".
  EXPECT_EQ(FilesUnder(target),
            (std::set<std::string>{"__/__/_/.._.._escape.txt", "__/__/__", "__/a_b", "__/_etc_passwd"}));
}

TEST(RecoveryWriter, LinksInTheTargetAreNeverFollowed) {
  QM_FIXTURE(image, "scan_writer_fat16");
  FatCard card;
  ASSERT_TRUE(card.Load(image));
  CDiskDev device(image);
  ASSERT_GT(device.GetSectorCount(), 0u);
  qmtest::TempDir base;
  const fs::path target = base.path() / "target", elsewhere = base.path() / "elsewhere";
  fs::create_directories(target);
  fs::create_directories(elsewhere);
  // A link stands where the volume folder would go. The writer must choose "1 FAT16_000" rather
  // than write through the link.
  fs::create_directory_symlink(elsewhere, target / "1 FAT16");

  RecoveryJob job;
  job.device = &device;
  ASSERT_EQ(RecoverCheckedTree(job, card.root.get(), target.string()), 1);
  EXPECT_EQ(fs::path(job.createdFolder).filename(), "1 FAT16_000");
  EXPECT_TRUE(fs::is_empty(elsewhere));

  // One file to a chosen path that is a link: the link is replaced.
  const fs::path victim = elsewhere / "victim.txt";
  qmtest::WriteFileBytes(victim.string(), {'v'});
  // one.txt links to a file outside the target. RecoverOneFile must replace the link itself and
  // leave victim.txt as it was.
  fs::create_symlink(victim, target / "one.txt");
  EXPECT_EQ(RecoverOneFile(nullptr, &device, card.nodes["readonly.txt"], (target / "one.txt").string()), 1);
  EXPECT_FALSE(fs::is_symlink(target / "one.txt"));
  EXPECT_EQ(qmtest::ReadFileBytes(victim.string()), std::vector<uint8_t>{'v'});
  EXPECT_EQ(qmtest::ReadFileBytes((target / "one.txt").string()),
            qmtest::ReadFileBytes((card.dir / "orig/readonly.txt").string()));
}

TEST(RecoveryWriter, UniqueNamesGiveUpAfterAThousandWithoutOverwriting) {
  qmtest::TempDir dir;
  TargetFolder folder;
  ASSERT_TRUE(folder.Open(dir.str()));
  // a.jpg and a_000.jpg through a_998.jpg take every suffix but the last, so the first rename can
  // only go to a_999.jpg.
  qmtest::WriteFileBytes((dir.path() / "a.jpg").string(), {'x'});
  for (int n = 0; n < 999; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "a_%03d.jpg", n);
    qmtest::WriteFileBytes((dir.path() / name).string(), {'x'});
  }
  TemporaryFile temp;
  ASSERT_TRUE(CreateTemporaryFile(folder, &temp));
  close(temp.fd);
  EXPECT_EQ(temp.name.front(), '.');
  std::string path;
  ASSERT_TRUE(RenameToUniqueName(folder, temp.name, "a.jpg", &path));
  EXPECT_EQ(fs::path(path).filename(), "a_999.jpg");
  TemporaryFile another;
  ASSERT_TRUE(CreateTemporaryFile(folder, &another));
  close(another.fd);
  EXPECT_NE(another.name, temp.name);
  // Now every suffix is taken. The rename fails with EEXIST, the temporary file stays under its
  // own name, and no existing file is touched.
  EXPECT_FALSE(RenameToUniqueName(folder, another.name, "a.jpg", &path));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_TRUE(fs::exists(dir.path() / another.name));  // it keeps its own name
  EXPECT_EQ(qmtest::ReadFileBytes((dir.path() / "a.jpg").string()), std::vector<uint8_t>{'x'});

  // Folders: the name, then name_000, ...
  TargetFolder made;
  // The file a.jpg already holds the plain name, so the folder gets a.jpg_000. The suffix goes
  // after the whole name, not before an extension.
  ASSERT_TRUE(CreateUniqueFolder(folder, "a.jpg", &made));
  EXPECT_EQ(fs::path(made.Path()).filename(), "a.jpg_000");
}

TEST(RecoveryWriter, SafeNamesAreSingleComponentsOfBoundedLength) {
  struct Case {
    std::wstring in;
    std::string out;
  };
  // Each "." of "." or ".." becomes "_", an empty name becomes "_", "..." is kept, and an embedded
  // NUL becomes "_". Non-ASCII characters come out as UTF-8.
  const Case cases[] = {
      {L"photo.jpg", "photo.jpg"}, {L"..", "__"},       {L".", "_"},         {L"", "_"},
      {L"a/b/c", "a_b_c"},         {L"...", "..."},     {L"\u00e9t\u00e9.txt", "\xc3\xa9t\xc3\xa9.txt"},
      {std::wstring(L"x\0y", 3), "x_y"},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeSafeFileName(c.in), c.out);
  // Control characters never reach a name; what Windows keeps out of names
  // only where the target keeps its rules.
  const struct {
    std::wstring in;
    std::string anyTarget;
    std::string windowsTarget;
  } targets[] = {
      {L"a:b*c?.jpg", "a:b*c?.jpg", "a_b_c_.jpg"},
      {L"back\\slash|\"q\"<>.jpg", "back\\slash|\"q\"<>.jpg", "back_slash__q___.jpg"},
      {L"esc\x1b[2J\x07.jpg", "esc_[2J_.jpg", "esc_[2J_.jpg"},
      {L"del\x7f\x85.jpg", "del__.jpg", "del__.jpg"},
      {L"ends in dots. . ", "ends in dots. . ", "ends in dots____"},
      {L"Trip 2024:05", "Trip 2024:05", "Trip 2024_05"},
      {L"..", "__", "__"},
  };
  // The second argument turns on the Windows rules: reserved characters and trailing dots and
  // spaces are replaced only then. Control characters such as ESC, BEL, DEL and U+0085 are
  // replaced either way.
  for (const auto& t : targets) {
    EXPECT_EQ(MakeSafeFileName(t.in, false), t.anyTarget);
    EXPECT_EQ(MakeSafeFileName(t.in, true), t.windowsTarget);
  }
  // 300 two-byte characters: cut to 255 bytes on a character boundary,
  // keeping the extension.
  std::string longName = MakeSafeFileName(std::wstring(300, L'\u00e9') + L".jpg");
  EXPECT_LE(longName.size(), kMaxComponentBytes);
  EXPECT_EQ(longName.substr(longName.size() - 4), ".jpg");
  EXPECT_EQ(longName.size() % 2, 0u);
}

TEST(RecoveryWriter, ShortExtentsUnitsPastTheEndAndCancel) {
  QM_FIXTURE(image, "scan_writer_fat16");
  FatCard card;
  ASSERT_TRUE(card.Load(image));
  CDiskDev device(image);
  ASSERT_GT(device.GetSectorCount(), 0u);
  qmtest::TempDir target;
  const std::vector<uint8_t> frag = qmtest::ReadFileBytes((card.dir / "orig/frag.bin").string());

  // Extents covering less than the size: a shorter file, told as damaged
  // with what is missing.
  CFileNode* shortFile = File(card.root.get(), L"short.bin", 30000, FatRuns("19-22"));
  RecordingCallback callback;
  RecoveryJob job;
  job.callback = &callback;
  job.device = &device;
  FileOutcome outcome;
  const std::string shortPath = (target.path() / "short.bin").string();
  // WriteRecoveredFile still returns RECOVER_DONE for a damaged file; the damage is told only
  // through the outcome.
  EXPECT_EQ(WriteRecoveredFile(job, shortFile, shortPath, &outcome), RECOVER_DONE);
  EXPECT_EQ(outcome.kind, FILE_DAMAGED);
  EXPECT_EQ(outcome.missingBytes, 30000u - 8192u);
  EXPECT_EQ(outcome.unreadableBytes, 0u);
  EXPECT_EQ(qmtest::ReadFileBytes(shortPath), std::vector<uint8_t>(frag.begin(), frag.begin() + 8192));

  // Units past the end of the device read as zeros, and say so.
  CFileNode* beyond = File(card.root.get(), L"beyond.bin", 2000, FatRuns("900000"));
  const std::string beyondPath = (target.path() / "beyond.bin").string();
  EXPECT_EQ(WriteRecoveredFile(job, beyond, beyondPath, &outcome), RECOVER_DONE);
  EXPECT_EQ(qmtest::ReadFileBytes(beyondPath), std::vector<uint8_t>(2000, 0));
  EXPECT_EQ(outcome.kind, FILE_DAMAGED);
  EXPECT_EQ(outcome.unreadableBytes, 2000u);
  EXPECT_EQ(outcome.unreadable, (std::vector<FilePart>{{0, 2000}}));

  // A cancel stops the file where it is (after its first fragment here),
  // removes what was written of it and reports it failed: no part of a
  // file stands under its name, and no temporary file stays behind.
  std::unique_ptr<CFileSystemNode> one(FileSystemRoot(L"cancel", card.base, 4, 1));
  // A root of its own at the same base, so frag.bin is the only file in this job.
  File(one.get(), L"frag.bin", 30000, FatRuns("19-22 27-37"));
  RecordingCallback cancelling;
  // Cancelling once one byte is reported stops the job at the first progress report.
  cancelling.cancelAfterBytes = 1;
  RecoveryJob cancelled;
  cancelled.callback = &cancelling;
  cancelled.device = &device;
  ASSERT_EQ(RecoverCheckedTree(cancelled, one.get(), target.str()), 1);
  EXPECT_EQ(cancelled.status, RECOVER_CANCELLED);
  // The folder made for the job exists but is empty: no partial file and no temporary file.
  EXPECT_TRUE(fs::is_empty(cancelled.createdFolder));
  ASSERT_EQ(cancelled.outcomes.size(), 1u);
  EXPECT_EQ(cancelled.outcomes[0].kind, FILE_FAILED);
  EXPECT_EQ(cancelled.outcomes[0].reason, FAIL_CANCELLED);
  EXPECT_EQ(cancelled.filesWritten, 0u);
  EXPECT_EQ(cancelled.bytesWritten, 0u);
}

TEST(RecoveryWriter, AFileOverBadSectorsComesBackDamagedWithTheRestExact) {
  // Sectors of the pattern disk hold their own numbers; the file is sectors
  // 100 to 120, its last one holding only 100 of its bytes.
  qmtest::CPatternDev disk(4096);
  qmtest::CFaultInjectingDev failing(&disk);
  // Sectors 105, 106 and 120 fail.
  failing.FailSectors(105, 2);
  failing.FailSectors(120, 1);
  // With 1 sector per unit, run counts are counts of sectors.
  std::unique_ptr<CFileSystemNode> root(FileSystemRoot(L"1 RAW", 0, 1, 6));
  auto runs = std::make_unique<CRAWDataRunList>();
  runs->AddRun(100, 21);
  // 20 × 512 + 100 = 10340 bytes over sectors 100 to 120. The last sector holds only 100 of them,
  // so its unreadable part is 100 bytes, not 512.
  File(root.get(), L"photo.jpg", 20 * 512 + 100, std::move(runs));
  File(root.get(), L"clean.jpg", 4096, [] {
    auto r = std::make_unique<CRAWDataRunList>();
    r->AddRun(200, 8);
    return r;
  }());

  qmtest::TempDir target;
  RecoveryJob job;
  job.device = &failing;
  ASSERT_EQ(RecoverCheckedTree(job, root.get(), target.str()), 1);
  ASSERT_EQ(job.outcomes.size(), 2u);
  const FileOutcome& damaged = job.outcomes[0];
  EXPECT_EQ(damaged.kind, FILE_DAMAGED);
  EXPECT_EQ(damaged.unreadableBytes, 1024u + 100u);
  // Sector 105 is file offset 5 × 512, and the two failed sectors there make 1024 bytes.
  EXPECT_EQ(damaged.unreadable, (std::vector<FilePart>{{5 * 512, 1024}, {20 * 512, 100}}));
  EXPECT_EQ(job.outcomes[1].kind, FILE_COMPLETE);
  EXPECT_EQ(job.filesWritten, 2u);

  // The rest of the file is exact; the bad sectors are zeros.
  const std::vector<uint8_t> bytes = qmtest::ReadFileBytes(damaged.path);
  ASSERT_EQ(bytes.size(), 20u * 512 + 100);
  std::vector<uint8_t> want(21 * 512);
  // The expected bytes are each sector's pattern, zeros in the failed sectors, then cut to the
  // file size.
  for (uint64_t s = 0; s < 21; ++s) qmtest::CPatternDev::FillSector(100 + s, want.data() + s * 512);
  std::fill(want.begin() + 5 * 512, want.begin() + 7 * 512, 0);
  std::fill(want.begin() + 20 * 512, want.end(), 0);
  want.resize(bytes.size());
  EXPECT_EQ(bytes, want);
  // Each bad sector was tried twice on its own, and given up then.
  size_t singleFailures = 0;
  for (const auto& r : failing.Reads()) {
    if (r.count == 1 && !r.ok) {
      EXPECT_TRUE(r.first == 105 || r.first == 106 || r.first == 120) << r.first;
      ++singleFailures;
    }
  }
  // Three bad sectors each tried twice on their own make 6 single-sector failures. Any other
  // single failing read fails the check above.
  EXPECT_EQ(singleFailures, 6u);
}

TEST(RecoveryWriter, AFullTargetLeavesNoPartOfAFileAndCountsWhatIsThere) {
  // Only root can mount the small tmpfs, so the test is skipped for other users.
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  qmtest::TempDir dir;
  const std::string point = dir.str();
  if (qmtest::RunCommand("mount -t tmpfs -o size=1m qm_full '" + point + "' 2>/dev/null") != 0) {
    GTEST_SKIP() << "a small tmpfs cannot be mounted here";
  }
  // The destructor runs on every return after the mount, ASSERT failures included, so the tmpfs is
  // always unmounted.
  struct Unmount {
    std::string point;
    ~Unmount() { qmtest::RunCommand("umount '" + point + "'"); }
  } unmount{point};

  // Three files of 400 KiB on a target of 1 MiB: the third does not fit.
  qmtest::CPatternDev disk(8192);
  std::unique_ptr<CFileSystemNode> root(FileSystemRoot(L"1 RAW", 0, 1, 6));
  for (int i = 0; i < 3; ++i) {
    auto runs = std::make_unique<CRAWDataRunList>();
    runs->AddRun(1000 + i * 800, 800);
    File(root.get(), L"clip" + std::to_wstring(i) + L".mov", 800 * 512, std::move(runs));
  }
  RecoveryJob job;
  job.device = &disk;
  ASSERT_EQ(RecoverCheckedTree(job, root.get(), point), 1);
  ASSERT_EQ(job.outcomes.size(), 3u);
  EXPECT_EQ(job.Count(FILE_COMPLETE), 2u);
  ASSERT_EQ(job.Count(FILE_FAILED), 1u);
  EXPECT_EQ(job.outcomes[2].reason, FAIL_NO_SPACE);
  EXPECT_EQ(FailureText(job.outcomes[2]), "no space left on the target");
  // What stands in the target is what was reported saved, each file whole.
  std::set<std::string> names;
  // A temporary file is a regular file too, so an equal set also shows that none stayed behind.
  for (auto& e : fs::recursive_directory_iterator(point)) {
    if (e.is_regular_file()) names.insert(e.path().filename().string());
  }
  EXPECT_EQ(names, (std::set<std::string>{"clip0.mov", "clip1.mov"}));
  EXPECT_EQ(job.filesWritten, 2u);
  EXPECT_EQ(job.bytesWritten, 2u * 800 * 512);
  for (const std::string& n : names) EXPECT_EQ(fs::file_size(fs::path(job.createdFolder) / n), 800u * 512);
}

TEST(RecoveryWriter, ReadFileToMemoryUsesTheSameDataPath) {
  QM_FIXTURE(image, "scan_writer_fat16");
  FatCard card;
  ASSERT_TRUE(card.Load(image));
  CDiskDev device(image);
  ASSERT_GT(device.GetSectorCount(), 0u);
  RecoveryJob job;
  job.device = &device;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadFileToMemory(job, card.nodes["frag.bin"], &bytes));
  EXPECT_EQ(bytes, qmtest::ReadFileBytes((card.dir / "orig/frag.bin").string()));
  // A folder node is refused.
  EXPECT_FALSE(ReadFileToMemory(job, card.nodes["DCIM/100CANON/IMG_0001.JPG"]->GetParent(), &bytes));
  EXPECT_FALSE(ReadFileToMemory(job, card.nodes["empty.txt"], &bytes));  // no extents at all
  // A size no memory holds fails instead of throwing.
  CFileNode* huge = File(card.root.get(), L"huge.bin", 1ull << 62, FatRuns("5-12"));
  EXPECT_FALSE(ReadFileToMemory(job, huge, &bytes));
}

TEST(RecoveryWriter, NtfsResidentAndCompressedFiles) {
  QM_FIXTURE(image, "scan_writer_ntfs");
  const fs::path dir = qmtest::FixtureDir(image);
  std::vector<LayoutFile> files = ReadLayout((dir / "layout.txt").string(), nullptr);
  CDiskDev device(image);
  ASSERT_GT(device.GetSectorCount(), 0u);
  // Compressed files decompress exactly on 4 KiB clusters and are refused
  // on 8 KiB ones; the resident file comes from its FILE record either way.
  for (int sectorsPerUnit : {8, 16}) {
    SCOPED_TRACE(sectorsPerUnit);
    std::unique_ptr<CFileSystemNode> root(FileSystemRoot(L"2 NTFS", 0, sectorsPerUnit, 3));
    int compressed = 0, resident = 0;
    for (const LayoutFile& f : files) {
      auto r = std::make_unique<CNTFSFileProperties>();
      r->SetName(Wide(fs::path(f.path).filename().string()));
      r->SetSize(f.size);
      r->SetCheckState(CHECK_FULL);
      // "resident@N" gives, after its 9-character prefix, the sector N of the file's FILE record.
      if (f.runs.rfind("resident@", 0) == 0) {
        const uint64_t sector = std::stoull(f.runs.substr(9));
        r->SetRecordSector(sector);
        r->SetAttributes(ATTR_ARCHIVE);
        r->SetDataRunList(std::make_unique<CResidentNTFSDataRunList>(sector, 0));
        ++resident;
      } else {
        r->SetAttributes(ATTR_ARCHIVE | ATTR_COMPRESSED);
        r->SetDataRunList(NtfsRuns(f.runs));
        ++compressed;
      }
      root->AppendChild(new CFileNode(std::move(r)));
    }
    ASSERT_EQ(compressed, 3);
    ASSERT_EQ(resident, 1);
    qmtest::TempDir target;
    RecoveryJob job;
    job.device = &device;
    ASSERT_EQ(RecoverCheckedTree(job, root.get(), target.str()), 1);
    for (const LayoutFile& f : files) {
      const fs::path out = fs::path(job.createdFolder) / fs::path(f.path).filename();
      // Compressed files must match the originals only at 8 sectors per unit. The resident file
      // must match at both sizes.
      if (sectorsPerUnit == 8 || f.runs.rfind("resident@", 0) == 0) {
        EXPECT_EQ(qmtest::ReadFileBytes(out.string()), qmtest::ReadFileBytes((dir / "orig" / f.path).string()))
            << f.path;
      } else {
        EXPECT_FALSE(fs::exists(out)) << f.path;  // refused: nothing under its name
      }
    }
    // At 16 sectors per unit exactly the three compressed files fail, each with FAIL_COMPRESSION.
    EXPECT_EQ(job.Count(FILE_FAILED), sectorsPerUnit == 8 ? 0u : 3u);
    for (const FileOutcome& o : job.outcomes) {
      if (o.kind == FILE_FAILED) {
        EXPECT_EQ(o.reason, FAIL_COMPRESSION);
      }
    }
    // The file count on disk equals filesWritten, so refused files leave nothing behind.
    EXPECT_EQ(FilesUnder(job.createdFolder).size(), job.filesWritten);
  }
}

TEST(Lznt1Decoder, ChunksOfEveryKind) {
  // This fill value marks output bytes the decoder never wrote.
  constexpr uint8_t U = 0xEE;  // untouched output
  struct Case {
    const char* what;
    std::vector<uint8_t> in;
    size_t outSize;
    std::vector<uint8_t> want;  // the first bytes of the output
    size_t chunks;
  };
  const Case cases[] = {
      // Header 0xB003: compressed, 4 bytes follow: flags 0, literals "abc".
      {"literals", {0x03, 0xB0, 0x00, 'a', 'b', 'c'}, 4096, {'a', 'b', 'c', U}, 1},
      // "ab" then a reference 2 back, length 3+3: "ababab" + "ab".
      {"back-reference", {0x04, 0xB0, 0x04, 'a', 'b', 0x03, 0x10}, 4096, {'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b', U}, 1},
      // A reference 4 back from position 1 reaches before the chunk: zeros.
      {"reference before start", {0x03, 0xB0, 0x02, 'z', 0x00, 0x30}, 4096, {'z', 0, 0, 0, U}, 1},
      // Header 0x3001: stored chunk of 2 bytes.
      {"stored", {0x01, 0x30, 'h', 'i'}, 4096, {'h', 'i', U}, 1},
      // The second chunk lands at 4096; a zero header ends the unit.
      {"two chunks then end", {0x00, 0x30, 'x', 0x00, 0x30, 'y', 0x00, 0x00, 0x00, 0x30, 'z'}, 3 * 4096, {'x', U}, 2},
      // A chunk header promising more than there is decodes what is there.
      {"truncated", {0xFF, 0x3F, 'p', 'q'}, 4096, {'p', 'q', U}, 1},
      {"empty", {}, 4096, {U}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> out(c.outSize, U);
    // DecodeLznt1 returns the number of chunks it decoded.
    EXPECT_EQ(DecodeLznt1(c.in.data(), c.in.size(), out.data(), out.size()), c.chunks);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + c.want.size()), c.want);
    // Only the two-chunk case reaches past 4096. The second chunk starts at 4096, and the chunk
    // after the zero header is never written.
    if (c.outSize > 4096) {
      EXPECT_EQ(out[4096], 'y');
      EXPECT_EQ(out[8192], U);
    }
  }
}

TEST(OutputSink, ModesLinksAndCapacity) {
  qmtest::TempDir dir;
  const std::string file = (dir.path() / "f").string(), link = (dir.path() / "l").string();
  struct Case {
    int mode;
    bool exists;
    bool opens;
    std::string after;  // contents after writing "new"
  };
  // WRITE_EXISTING writes over "old!" without truncating and leaves "new!". CREATE_OR_TRUNCATE
  // empties the file first. OPEN_OR_CREATE keeps the old tail. READ_EXISTING opens but leaves
  // "old!".
  const Case cases[] = {
      {SINK_READ_EXISTING, false, false, ""},       {SINK_READ_EXISTING, true, true, "old!"},
      {SINK_WRITE_EXISTING, false, false, ""},      {SINK_WRITE_EXISTING, true, true, "new!"},
      {SINK_READ_WRITE_EXISTING, true, true, "new!"}, {SINK_CREATE_OR_TRUNCATE, true, true, "new"},
      {SINK_CREATE_OR_TRUNCATE, false, true, "new"}, {SINK_OPEN_OR_CREATE, true, true, "new!"},
      {SINK_OPEN_OR_CREATE, false, true, "new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Each case starts either with no file or with a fresh "old!".
    fs::remove(file);
    if (c.exists) qmtest::WriteFileBytes(file, {'o', 'l', 'd', '!'});
    OutputSink sink;
    ASSERT_EQ(sink.Open(file, c.mode), c.opens);
    if (!c.opens) continue;
    sink.Write("new", 3);
    sink.Close();
    auto bytes = qmtest::ReadFileBytes(file);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.after);
  }
  // No file mode opens through a link.
  fs::create_symlink(file, link);
  // The loop assumes the mode values run without gaps from SINK_READ_EXISTING to
  // SINK_OPEN_OR_CREATE.
  for (int mode = SINK_READ_EXISTING; mode <= SINK_OPEN_OR_CREATE; ++mode) {
    OutputSink sink;
    EXPECT_FALSE(sink.Open(link, mode)) << mode;
  }
  // Memory: whole pieces only, up to the capacity.
  OutputSink memory;
  ASSERT_TRUE(memory.OpenMemory(5));
  EXPECT_TRUE(memory.Write("abc", 3));
  // A write that would pass the capacity of 5 is refused whole and keeps "abc". After that, "de"
  // fits exactly.
  EXPECT_FALSE(memory.Write("def", 3));
  EXPECT_TRUE(memory.Write("de", 2));
  memory.Close();
  EXPECT_EQ(memory.TakeBuffer(), (std::vector<uint8_t>{'a', 'b', 'c', 'd', 'e'}));
}
