/*
 * Builds the folder tree that lists carved records and checks its shape: a root, one folder per
 * file type, and files named FILE plus a number. The numbers run from the lowest start sector up
 * and are listed newest first, in folders of 300 once there are enough. AddFiles fills a record
 * set, and BuildRawFolder or RawFolderBuilder walks it through a SetIterator. The walk can skip
 * records in clusters that a bitmap marks used and reports to a callback that can cancel it.
 * Several tests change the shared scan options and restore them, since the builder reads which
 * types are selected and whether raw recovery is on.
 */
#include "raw/RawFolderBuilder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fs/ClusterUseBitMap.h"
#include "fs/IDIRBuildCallback.h"
#include "fs/FileNode.h"
#include "fs/ScanOptions.h"
#include "fs/WorkerPump.h"

namespace {

// The folder name that type-32 records are listed under.
constexpr const wchar_t* kJpegFolder = L"JPEG Graphics file(.jpg.jpeg)";

// Names in sibling order, which for files is newest first.
std::vector<std::wstring> ChildNames(const CFileNode* node) {
  std::vector<std::wstring> names;
  for (CFileNode* c = node->GetFirstChild(); c; c = c->GetNextSibling()) names.push_back(c->GetName());
  return names;
}

const CFileNode* Child(const CFileNode* node, const std::wstring& name) {
  for (CFileNode* c = node->GetFirstChild(); c; c = c->GetNextSibling()) {
    if (name == c->GetName()) return c;
  }
  return nullptr;
}

// count files of one type, one per 8 sectors from sector 1000.
void AddFiles(CRawFileSet& set, int count, int32_t type, uint64_t firstSector = 1000, uint64_t size = 5000) {
  for (int i = 0; i < count; ++i) {
    auto r = std::make_unique<CRawFileInfo>();
    r->startSector = firstSector + 8 * i;
    r->size = size;
    r->fileType = type;
    set.Insert(std::move(r));
  }
}

// Advance returns -1 once advanced reaches cancelAfter; a cancelAfter of 0 never cancels. Text
// 1502 becomes the root's name. Any other id comes back as "Stage <id>", so tests can see which id
// was asked.
class RecordingCallback : public IDIRBuildCallback {
public:
  int BeginStage(const std::wstring& caption, uint64_t t) override {
    stageCaption = caption;
    total = t;
    return 0;
  }
  int Advance(uint64_t n) override {
    advanced += n;
    return cancelAfter && advanced >= cancelAfter ? -1 : 0;
  }
  int SetProgress(uint64_t) override { return 0; }
  int EndStage() override {
    ++ended;
    return 0;
  }
  int Poll() override {
    ++polls;
    return 0;
  }
  std::wstring LoadText(int id) override { return id == 1502 ? L"Carved" : L"Stage " + std::to_wstring(id); }

  std::wstring stageCaption;
  uint64_t total = 0;
  uint64_t advanced = 0;
  uint64_t cancelAfter = 0;
  int ended = 0;
  int polls = 0;
};

}  // namespace

// One row of the grouping table: how many JPEG records, the folder names expected and the first
// file name.
struct GroupingCase {
  int files;
  std::vector<std::wstring> subFolders;  // newest first; empty: files directly in the type folder
  std::wstring firstName;                // newest file of the newest folder
};

class RawFolderGrouping : public ::testing::TestWithParam<GroupingCase> {};

TEST_P(RawFolderGrouping, NamesFilesAndSplitsThemIntoFoldersOf300) {
  const GroupingCase& c = GetParam();
  CRawFileSet set;
  AddFiles(set, c.files, 32);
  SetIterator it(&set);
  std::unique_ptr<CFileSystemNode> root(BuildRawFolder(nullptr, &it, nullptr, nullptr, false));
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(root->GetName(), L"Raw Files");
  EXPECT_EQ(root->GetFileSystemType(), 6);
  EXPECT_EQ(root->GetRecord()->GetState(), 0x10);
  EXPECT_EQ(ChildNames(root.get()), std::vector<std::wstring>{kJpegFolder});
  const CFileNode* type = root->GetFirstChild();
  // Folders carry 0x10 in both attributes and state; files carry 0x20, as the next test shows.
  EXPECT_EQ(type->GetRecord()->GetAttributes(), 0x10);
  EXPECT_EQ(type->GetRecord()->GetState(), 0x10);

  if (c.subFolders.empty()) {
    EXPECT_EQ(ChildNames(type).size(), static_cast<size_t>(c.files));
    EXPECT_STREQ(type->GetFirstChild()->GetName(), c.firstName.c_str());
    return;
  }
  EXPECT_EQ(ChildNames(type), c.subFolders);
  size_t total = 0;
  // Only the newest folder may hold fewer than 300: 301 files give 301-301 with one file and 1-300
  // with 300.
  for (CFileNode* sub = type->GetFirstChild(); sub; sub = sub->GetNextSibling()) {
    size_t n = ChildNames(sub).size();
    EXPECT_TRUE(n == 300 || sub == type->GetFirstChild()) << "folder " << std::wstring(sub->GetName()).size();
    total += n;
  }
  EXPECT_EQ(total, static_cast<size_t>(c.files));
  EXPECT_STREQ(type->GetFirstChild()->GetFirstChild()->GetName(), c.firstName.c_str());
  // In every case with subfolders, the oldest folder is 1-300, holding the lowest numbers.
  const CFileNode* oldest = Child(type, L"1-300");
  ASSERT_NE(oldest, nullptr);
  EXPECT_NE(Child(oldest, L"FILE001.JPG"), nullptr);
  EXPECT_NE(Child(oldest, L"FILE300.JPG"), nullptr);
}

// Numbers keep three digits up to 300 and show four at 1000. Ranges count in 300s from 1, so 750
// files give 601-750, 301-600 and 1-300.
INSTANTIATE_TEST_SUITE_P(Counts, RawFolderGrouping,
                         ::testing::Values(GroupingCase{12, {}, L"FILE012.JPG"},
                                           GroupingCase{300, {L"1-300"}, L"FILE300.JPG"},
                                           GroupingCase{301, {L"301-301", L"1-300"}, L"FILE301.JPG"},
                                           GroupingCase{600, {L"301-600", L"1-300"}, L"FILE600.JPG"},
                                           GroupingCase{750, {L"601-750", L"301-600", L"1-300"}, L"FILE750.JPG"},
                                           GroupingCase{1000, {L"901-1000", L"601-900", L"301-600", L"1-300"},
                                                        L"FILE1000.JPG"}));

TEST(RawFolderBuilder, FileRecordsCarryTheirExtentInSectors) {
  CRawFileSet set;
  // One type-46 record at sector 77 of 1,025 bytes gets the PNG extension, and (1025 + 511) / 512
  // gives a run of 3 sectors from 77.
  AddFiles(set, 1, 46, 77, 1025);
  SetIterator it(&set);
  std::unique_ptr<CFileSystemNode> root(BuildRawFolder(nullptr, &it, nullptr, nullptr, false));
  const CFileNode* file = root->GetFirstChild()->GetFirstChild();
  ASSERT_NE(file, nullptr);
  const IFileProperties* r = file->GetRecord();
  EXPECT_STREQ(r->GetName(), L"FILE001.PNG");
  EXPECT_EQ(r->GetNameLength(), 11);
  EXPECT_EQ(r->GetSize(), 1025u);
  EXPECT_EQ(r->GetAttributes(), 0x20);
  EXPECT_EQ(r->GetValidFields(), 0x1C7u);
  EXPECT_EQ(r->GetModificationTime(), 0u);
  const auto& runs = r->GetDataRunList()->Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].start, 77u);
  EXPECT_EQ(runs[0].count, 3u);
}

TEST(RawFolderBuilder, ListsOnlyFilesInUnusedClustersOfSelectedTypesWithASize) {
  ScanOptions& options = GetScanOptions();
  auto saved = options.rawFileTypes;
  // Deselects type 27 before the build; the listing checks the selection, so the GIF record is
  // left out.
  options.rawFileTypes.erase(std::remove(options.rawFileTypes.begin(), options.rawFileTypes.end(), 27),
                             options.rawFileTypes.end());
  CRawFileSet set;
  AddFiles(set, 10, 32);                // sectors 1000, 1008, ..., 1072
  AddFiles(set, 1, 27, 5000);           // GIF: deselected after the scan
  AddFiles(set, 1, 46, 6000, 0);        // never sized
  AddFiles(set, 1, 17, 7000);           // a cursor: not a listed type
  // Clusters of 8 sectors from sector 1000; the even ones hold known files.
  CClusterUseBitMap map(1000, 2000, 8);
  // Clusters 0, 2, 4, 6 and 8 start at sectors 1000, 1016, 1032, 1048 and 1064. That leaves the
  // JPEGs at 1008, 1024, 1040, 1056 and 1072 free.
  for (uint64_t c = 0; c < 10; c += 2) map.MarkCluster(c);
  SetIterator it(&set);
  RecordingCallback callback;
  std::unique_ptr<CFileSystemNode> root(BuildRawFolder(nullptr, &it, &map, &callback, false));
  // Restored before the assertions, so a failing ASSERT cannot leave type 27 deselected.
  options.rawFileTypes = saved;

  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(root->GetName(), L"Carved");
  EXPECT_EQ(callback.stageCaption, L"Stage 1501");
  EXPECT_EQ(callback.total, 8u);  // every record outside the used clusters
  // Advanced only for the five listed JPEGs. The GIF, the unsized PNG and type 17 count in the
  // total but are not listed. There is one poll for each of the 13 records.
  EXPECT_EQ(callback.advanced, 5u);
  EXPECT_EQ(callback.ended, 1);
  EXPECT_EQ(callback.polls, 13);
  EXPECT_EQ(ChildNames(root.get()), std::vector<std::wstring>{kJpegFolder});
  const CFileNode* jpegs = root->GetFirstChild();
  EXPECT_EQ(ChildNames(jpegs), (std::vector<std::wstring>{L"FILE005.JPG", L"FILE004.JPG", L"FILE003.JPG",
                                                           L"FILE002.JPG", L"FILE001.JPG"}));
  // The first name, FILE005, belongs to the record with the highest start sector, 1072.
  EXPECT_EQ(jpegs->GetFirstChild()->GetRecord()->GetDataRunList()->Runs()[0].start, 1072u);

  // Without a map every sized file of a selected type is listed.
  RawFolderBuilder builder(&it, nullptr, nullptr);
  std::unique_ptr<CFileSystemNode> all(builder.Build());
  EXPECT_TRUE(builder.IsDone());
  // With the options restored, GIF is selected again and its folder comes before the JPEG one; the
  // unsized PNG and type 17 still get none.
  EXPECT_EQ(ChildNames(all.get()), (std::vector<std::wstring>{L"GIF Graphics file(.gif)", kJpegFolder}));
  EXPECT_EQ(ChildNames(Child(all.get(), kJpegFolder)).size(), 10u);
}

TEST(RawFolderBuilder, CancelKeepsWhatWasBuiltAndOffMeansNoFolder) {
  CRawFileSet set;
  AddFiles(set, 20, 32);
  SetIterator it(&set);
  RecordingCallback callback;
  callback.cancelAfter = 7;
  std::unique_ptr<CFileSystemNode> root(BuildRawFolder(nullptr, &it, nullptr, &callback, false));
  ASSERT_NE(root, nullptr);
  // Advance returns -1 when advanced reaches 7, so the build stops there. The 7 files already
  // placed stay, and EndStage is still called once.
  EXPECT_EQ(ChildNames(root->GetFirstChild()).size(), 7u);
  EXPECT_EQ(callback.ended, 1);

  // With raw recovery off the builder returns no folder; the option is set back to 1 for later
  // tests.
  GetScanOptions().recoverRawFiles = 0;
  EXPECT_EQ(BuildRawFolder(nullptr, &it, nullptr, nullptr, false), nullptr);
  GetScanOptions().recoverRawFiles = 1;
}

TEST(RawFolderBuilder, OnAThreadTheCallerPumpsUntilTheBuildIsDone) {
  CRawFileSet set;
  AddFiles(set, 400, 32);
  SetIterator it(&set);
  std::atomic<int> pumped{0};
  // The build waits for the calling thread's first pump (a few seconds at
  // most), so a fast build cannot end before the caller got to pump.
  struct WaitForPump : RecordingCallback {
    explicit WaitForPump(const std::atomic<int>& p) : pumps(p) {}
    int Poll() override {
      // At most 500 waits of 10 ms, about five seconds, before polling goes on regardless.
      for (int i = 0; i < 500 && pumps.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return RecordingCallback::Poll();
    }
    const std::atomic<int>& pumps;
  } callback(pumped);
  // The pump runs on the calling thread while the build works. It is reset to nullptr afterwards
  // so no later call reaches this test's counter.
  SetPumpFunction([&] { ++pumped; });
  // The last argument, true, runs the build on a thread while the caller pumps; 400 files give
  // folders 301-400 and 1-300.
  std::unique_ptr<CFileSystemNode> root(BuildRawFolder(nullptr, &it, nullptr, &callback, true));
  SetPumpFunction(nullptr);
  ASSERT_NE(root, nullptr);
  EXPECT_GE(pumped.load(), 1);
  EXPECT_EQ(callback.ended, 1);
  EXPECT_EQ(ChildNames(root->GetFirstChild()), (std::vector<std::wstring>{L"301-400", L"1-300"}));
}
