// The save path's ways of moving bytes: pieces read ahead on the recovery
// run's reader thread, and copies inside the kernel from an image file,
// each falling back to plain reads and writes without losing a byte or a
// bad sector's place.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FaultInjectingDev.h"
#include "HandTree.h"
#include "PatternDev.h"
#include "TestSupport.h"
#include "fs/DataRunList.h"
#include "scan/IFileRecoverCallback.h"
#include "scan/RecoverCheckedTree.h"
#include "scan/RecoveryJob.h"
#include "storage/DiskDev.h"
#include "storage/ISectorFile.h"

namespace fs = std::filesystem;
using namespace handtree;

namespace {

class CancellingCallback : public IFileRecoverCallback {
public:
  int BeginRecovery(int, uint64_t) override { return 0; }
  int FileDone(int) override { return 0; }
  int BytesWritten(uint64_t n) override {
    bytes += n;
    return cancelAfterBytes && bytes >= cancelAfterBytes ? -1 : 0;
  }
  int BytesUnwritten(uint64_t) override { return 0; }
  int SetCurrentFile(const wchar_t*) override { return 0; }
  int Poll() override { return 0; }

  uint64_t bytes = 0;
  uint64_t cancelAfterBytes = 0;
};

std::unique_ptr<IDataRunList> Runs(std::initializer_list<std::pair<uint64_t, uint64_t>> runs) {
  auto list = std::make_unique<CRAWDataRunList>();
  for (const auto& [start, count] : runs) list->AddRun(start, count);
  return list;
}

// What the pattern disk holds in the sectors of runs, size bytes of it,
// with the sectors in zeroed (counted from the file's start) as zeros.
std::vector<uint8_t> PatternFile(std::initializer_list<std::pair<uint64_t, uint64_t>> runs, uint64_t size,
                                 std::initializer_list<std::pair<uint64_t, uint64_t>> zeroed = {}) {
  std::vector<uint8_t> bytes;
  for (const auto& [start, count] : runs) {
    for (uint64_t s = start; s < start + count; ++s) {
      bytes.resize(bytes.size() + 512);
      qmtest::CPatternDev::FillSector(s, bytes.data() + bytes.size() - 512);
    }
  }
  for (const auto& [first, count] : zeroed) std::fill_n(bytes.begin() + first * 512, count * 512, 0);
  bytes.resize(size);
  return bytes;
}

// A pattern disk that is also an image file: its first fileSectors sectors
// and fileTail bytes of the next lie in a real file (the rest only reads
// through ReadSectors), or, with unreadableFile, the file cannot be copied
// from at all.
class PatternImage : public qmtest::CPatternDev, public qm::ISectorFile {
public:
  PatternImage(uint64_t sectors, const std::string& path, uint64_t fileSectors, uint64_t fileTail,
               bool unreadableFile = false)
      : CPatternDev(sectors) {
    std::vector<uint8_t> bytes((fileSectors + 1) * 512);
    for (uint64_t s = 0; s <= fileSectors; ++s) FillSector(s, bytes.data() + s * 512);
    bytes.resize(fileSectors * 512 + fileTail);
    qmtest::WriteFileBytes(path, bytes);
    fd_ = open(path.c_str(), (unreadableFile ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
  }
  ~PatternImage() override { close(fd_); }

  bool ReadSectors(void* buffer, uint64_t first, uint64_t count) override {
    {
      std::lock_guard<std::mutex> lock(lock_);
      firstRead_ = std::min(firstRead_, first);
    }
    return CPatternDev::ReadSectors(buffer, first, count);
  }
  // The lowest sector read through ReadSectors, UINT64_MAX when none was.
  uint64_t FirstRead() const {
    std::lock_guard<std::mutex> lock(lock_);
    return firstRead_;
  }

  bool SectorFile(uint64_t first, uint64_t count, int* fd, uint64_t* offset) override {
    if (first >= GetSectorCount() || count > GetSectorCount() - first) return false;
    *fd = fd_;
    *offset = first * 512;
    return true;
  }

private:
  int fd_ = -1;
  mutable std::mutex lock_;
  uint64_t firstRead_ = UINT64_MAX;
};

}  // namespace

TEST(SavePath, PiecesReadAheadKeepEveryBadSectorInItsPlace) {
  // A clip of two fragments, several pieces each, with bad sectors in the
  // second piece of the first fragment and across the fragments' seam.
  qmtest::CPatternDev disk(20000);
  qmtest::CFaultInjectingDev failing(&disk);
  failing.FailSectors(1000 + 2100, 1);
  failing.FailSectors(4999, 1);
  failing.FailSectors(9000, 2);
  std::unique_ptr<CFileSystemNode> root(FileSystemRoot(L"1 RAW", 0, 1, 6));
  const uint64_t size = 7000 * 512 - 300;
  File(root.get(), L"clip.mov", size, Runs({{1000, 4000}, {9000, 3000}}));

  qmtest::TempDir target;
  RecoveryJob job;
  job.device = &failing;
  ASSERT_EQ(RecoverCheckedTree(job, root.get(), target.str()), 1);
  ASSERT_EQ(job.outcomes.size(), 1u);
  const FileOutcome& clip = job.outcomes[0];
  EXPECT_EQ(clip.kind, FILE_DAMAGED);
  EXPECT_EQ(clip.unreadable, (std::vector<FilePart>{{2100 * 512, 512}, {3999 * 512, 3 * 512}}));
  EXPECT_EQ(qmtest::ReadFileBytes(clip.path),
            PatternFile({{1000, 4000}, {9000, 3000}}, size, {{2100, 1}, {3999, 3}}));
  // Reads of 1 MiB, and nothing past the file's last sector.
  uint64_t largest = 0;
  for (const auto& r : failing.Reads()) {
    largest = std::max(largest, r.count);
    EXPECT_LE(r.first + r.count, 12000u) << r.first;
  }
  EXPECT_EQ(largest, 2048u);
}

TEST(SavePath, ACancelWhilePiecesAreReadAheadLeavesTheRunReadyForTheNext) {
  qmtest::CPatternDev disk(40000);
  std::unique_ptr<CFileSystemNode> root(FileSystemRoot(L"1 RAW", 0, 1, 6));
  File(root.get(), L"long.mov", 30000 * 512, Runs({{100, 30000}}));
  std::unique_ptr<CFileSystemNode> next(FileSystemRoot(L"2 RAW", 0, 1, 6));
  File(next.get(), L"next.mov", 5000 * 512, Runs({{31000, 5000}}));

  qmtest::TempDir target;
  CancellingCallback callback;
  callback.cancelAfterBytes = 1;
  RecoveryJob job;
  job.callback = &callback;
  job.device = &disk;
  ASSERT_EQ(RecoverCheckedTree(job, root.get(), target.str()), 1);
  EXPECT_EQ(job.status, RECOVER_CANCELLED);
  ASSERT_EQ(job.outcomes.size(), 1u);
  EXPECT_EQ(job.outcomes[0].reason, FAIL_CANCELLED);
  EXPECT_TRUE(fs::is_empty(job.createdFolder));

  // The same run goes on with the reader it has.
  callback.cancelAfterBytes = 0;
  job.status = RECOVER_DONE;
  ASSERT_EQ(RecoverCheckedTree(job, next.get(), target.str()), 1);
  ASSERT_EQ(job.outcomes.size(), 2u);
  EXPECT_EQ(job.outcomes[1].kind, FILE_COMPLETE);
  EXPECT_EQ(qmtest::ReadFileBytes(job.outcomes[1].path), PatternFile({{31000, 5000}}, 5000 * 512));
}

TEST(SavePath, ImageFilesAreCopiedInTheKernelAsFarAsTheFileAllows) {
  struct Case {
    const char* what;
    uint64_t fileSectors;  // of the image file
    uint64_t fileTail;
    bool unreadableFile;
    uint64_t firstRead;  // the lowest sector ReadSectors is asked for
  } cases[] = {
      {"whole image", 30000, 0, false, UINT64_MAX},
      // The file ends inside a sector of the clip: its whole sectors come
      // from the kernel, the rest from reads.
      {"short image", 3000, 100, false, 3000},
      // copy_file_range refuses: every byte is read and written.
      {"no copy", 30000, 0, true, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qmtest::TempDir dir;
    PatternImage image(30000, dir.str() + "/card.img", c.fileSectors, c.fileTail, c.unreadableFile);
    std::unique_ptr<CFileSystemNode> root(FileSystemRoot(L"1 RAW", 0, 1, 6));
    const uint64_t size = 20000 * 512 - 7;
    File(root.get(), L"clip.mov", size, Runs({{1000, 20000}}));
    File(root.get(), L"photo.jpg", 600 * 512, Runs({{22000, 600}}));

    RecoveryJob job;
    job.device = &image;
    ASSERT_EQ(RecoverCheckedTree(job, root.get(), dir.str()), 1);
    ASSERT_EQ(job.outcomes.size(), 2u);
    EXPECT_EQ(job.outcomes[0].kind, FILE_COMPLETE);
    EXPECT_EQ(job.outcomes[1].kind, FILE_COMPLETE);
    EXPECT_EQ(qmtest::ReadFileBytes(job.outcomes[0].path), PatternFile({{1000, 20000}}, size));
    EXPECT_EQ(qmtest::ReadFileBytes(job.outcomes[1].path), PatternFile({{22000, 600}}, 600 * 512));
    EXPECT_EQ(job.bytesWritten, size + 600 * 512);
    EXPECT_EQ(job.copyInKernel, !c.unreadableFile);
    EXPECT_EQ(image.FirstRead(), c.firstRead);
  }
}

TEST(SavePath, SectorsAnImagesMapNeverRescuedAreNotCopiedFromTheFile) {
  // The image file holds the whole pattern, but its map says sectors
  // 5000 to 5002 were never read: the clip over them comes back damaged.
  qmtest::TempDir dir;
  const std::string path = dir.str() + "/card.img";
  qmtest::WriteFileBytes(path, PatternFile({{0, 30000}}, 30000 * 512));
  CDiskDev image(path);
  ASSERT_EQ(image.GetSectorCount(), 30000u);
  SectorRanges never;
  never.Add(5000, 3);
  image.SetUnreadable(never);
  std::unique_ptr<CFileSystemNode> root(FileSystemRoot(L"1 RAW", 0, 1, 6));
  File(root.get(), L"clip.mov", 20000 * 512, Runs({{1000, 20000}}));

  RecoveryJob job;
  job.device = &image;
  ASSERT_EQ(RecoverCheckedTree(job, root.get(), dir.str()), 1);
  ASSERT_EQ(job.outcomes.size(), 1u);
  EXPECT_EQ(job.outcomes[0].kind, FILE_DAMAGED);
  EXPECT_EQ(job.outcomes[0].unreadable, (std::vector<FilePart>{{4000 * 512, 3 * 512}}));
  EXPECT_EQ(qmtest::ReadFileBytes(job.outcomes[0].path), PatternFile({{1000, 20000}}, 20000 * 512, {{4000, 3}}));
}
