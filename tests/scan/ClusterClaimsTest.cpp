// Which files of a volume hold the sectors that several files' extents
// name, carved copies of listed deleted files, and the damage a scan can
// tell before saving, on trees built by hand.
#include <gtest/gtest.h>

#include <memory>

#include "HandTree.h"
#include "fs/FileNode.h"
#include "scan/CarvedCopies.h"
#include "scan/ClusterClaims.h"
#include "scan/KnownDamage.h"
#include "storage/SectorRanges.h"

using namespace handtree;

namespace {

constexpr uint64_t kCluster = 4096;

// A file on clusters [first, first + count) of the volume; deleted when
// written is given (its creation time; 0 for unknown).
CFileNode* On(CFileNode* folder, const std::wstring& name, uint64_t first, uint64_t count, bool deleted = false,
              uint64_t written = 0, uint64_t size = 0) {
  auto runs = std::make_unique<CFATDataRunList>();
  runs->AddRun(first, count);
  CFileNode* n = File(folder, name, size ? size : count * kCluster, std::move(runs));
  auto* r = static_cast<CCommonFileProperties*>(n->GetRecord());
  if (deleted) r->SetState(STATE_DELETED);
  r->SetCreationTime(written);
  return n;
}

}  // namespace

TEST(ClusterClaims, FilesInUseAndLaterFilesHoldWhatTheyShare) {
  std::unique_ptr<CFileSystemNode> volume(FileSystemRoot(L"1 FAT32", 1000, 8, FS_FAT32));
  CFileNode* live = On(volume.get(), L"LIVE.JPG", 10, 10);
  CFileNode* under = On(volume.get(), L"UNDER.JPG", 10, 3, true, 100);
  CFileNode* edge = On(volume.get(), L"EDGE.JPG", 18, 4, true, 200, 4 * kCluster - 100);
  CFileNode* known = On(volume.get(), L"KNOWN.JPG", 30, 2, true, 300);
  CFileNode* unknown = On(volume.get(), L"UNKNOWN.JPG", 31, 2, true, 0);
  CFileNode* earlier = On(volume.get(), L"EARLIER.JPG", 40, 2, true, 500);
  CFileNode* later = On(volume.get(), L"LATER.JPG", 41, 2, true, 600);
  CFileNode* crossA = On(volume.get(), L"CROSSA.JPG", 50, 2);
  CFileNode* crossB = On(volume.get(), L"CROSSB.JPG", 51, 1);
  CFileNode* alone = On(volume.get(), L"ALONE.JPG", 60, 2, true, 700);

  const qm::ClusterClaims claims(volume.get());
  struct Case {
    const CFileNode* file;
    std::vector<FilePart> overwritten;
    std::vector<const CFileNode*> sharesWith;
  };
  const Case cases[] = {
      {live, {}, {}},
      {under, {{0, 3 * kCluster}}, {}},
      {edge, {{0, 2 * kCluster}}, {}},
      {known, {}, {unknown}},
      {unknown, {}, {known}},
      {earlier, {{kCluster, kCluster}}, {}},
      {later, {}, {}},
      {crossA, {}, {crossB}},
      {crossB, {}, {crossA}},
      {alone, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file->GetName(), c.file->GetName() + c.file->GetRecord()->GetNameLength()).c_str());
    const qm::ClaimsOnFile& on = claims.Of(c.file);
    EXPECT_EQ(on.overwritten, c.overwritten);
    uint64_t bytes = 0;
    for (const FilePart& p : c.overwritten) bytes += p.length;
    EXPECT_EQ(on.overwrittenBytes, bytes);
    EXPECT_EQ(on.sharesWith, c.sharesWith);
  }

  // Every file that is not all its own is damaged before anything is saved,
  // as is one whose extents end before its size.
  On(volume.get(), L"SHORT.JPG", 70, 1, true, 800, 3 * kCluster);
  std::unique_ptr<CFileSystemNode> root(FileSystemRoot(L"Root", 0, 1, FS_UNKNOWN));
  root->AppendChild(volume.release());
  EXPECT_EQ(qm::MarkKnownDamage(root.get(), SectorRanges()), 8u);
  EXPECT_FALSE(live->GetRecord()->GetState() & STATE_DAMAGED);
  EXPECT_TRUE(under->GetRecord()->GetState() & STATE_DAMAGED);
  EXPECT_FALSE(alone->GetRecord()->GetState() & STATE_DAMAGED);
}

TEST(ClusterClaims, CarvedCopiesOfListedDeletedFilesAreDropped) {
  std::unique_ptr<CFileSystemNode> root(FileSystemRoot(L"Root", 0, 1, FS_UNKNOWN));
  CFileSystemNode* volume = FileSystemRoot(L"1 FAT32", 1000, 8, FS_FAT32);
  root->AppendChild(volume);
  On(volume, L"GONE.JPG", 10, 3, true, 100, 3 * kCluster - 10);
  On(volume, L"HERE.JPG", 20, 2);
  CFileSystemNode* raw = FileSystemRoot(L"Raw Files", 0, 1, FS_RAW);
  volume->AppendChild(raw);
  CFileNode* jpg = Folder(raw, L"JPG");
  auto carved = [&](const std::wstring& name, uint64_t sector, uint64_t size) {
    auto runs = std::make_unique<CRAWDataRunList>();
    runs->AddRun(sector, (size + 511) / 512);
    return File(jpg, name, size, std::move(runs));
  };
  const uint64_t gone = 1000 + 10 * 8;
  carved(L"FILE001.JPG", gone, 3 * kCluster - 10);   // the same bytes: dropped
  carved(L"FILE002.JPG", gone, 2 * kCluster);        // a shorter file there: kept
  carved(L"FILE003.JPG", 1000 + 20 * 8, 2 * kCluster);  // a live file's place: not a deleted file's copy
  EXPECT_EQ(qm::DropCarvedCopies(root.get()), 1u);
  std::vector<std::wstring> left;
  for (const CFileNode* c = jpg->GetFirstChild(); c; c = c->GetNextSibling()) left.push_back(c->GetName());
  EXPECT_EQ(left, (std::vector<std::wstring>{L"FILE002.JPG", L"FILE003.JPG"}));
}
