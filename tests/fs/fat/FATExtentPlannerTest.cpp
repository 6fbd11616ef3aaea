// Extents of files on a volume without a readable FAT: the allocation is
// replayed in the order the files were written, and where that and the
// plain rule differ, the files' content decides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "MemoryDev.h"
#include "TestSupport.h"
#include "fs/ClusterUseBitMap.h"
#include "fs/FileNode.h"
#include "fs/SearchBudget.h"
#include "fs/fat/FATExtentPlanner.h"
#include "fs/fat/FATFileProperties.h"

namespace {

constexpr uint32_t kClusterBytes = 512;

struct File {
  uint32_t firstCluster;
  uint32_t clusters;
  bool deleted;
  uint64_t written = 0;  // FILETIME; 0 when unknown
};

using Runs = std::vector<std::pair<uint64_t, uint64_t>>;  // {start, count}

struct Planned {
  std::vector<Runs> runs;            // per file, in the order given
  std::vector<bool> reassembled;     // per file
  std::vector<bool> used;            // by cluster - 2
};

Planned Plan(const std::vector<File>& files, const std::vector<uint32_t>& folderClusters) {
  CFileNode root;
  std::vector<CFATFileProperties*> records;
  for (const File& f : files) {
    auto r = std::make_unique<CFATFileProperties>();
    r->SetName(L"F");
    r->SetFirstCluster(f.firstCluster);
    r->SetSize(uint64_t{f.clusters} * kClusterBytes - 100);
    r->SetEntryDeleted(f.deleted);
    r->SetState(f.deleted ? STATE_DELETED : 0);
    r->SetModificationTime(f.written);
    records.push_back(r.get());
    root.AppendChild(new CFileNode(std::move(r)));
  }
  std::vector<bool> directory(100, false);
  for (uint32_t c : folderClusters) directory[c - 2] = true;
  CClusterUseBitMap used(1000, 100, 1);
  qm::fat::FATVolumeBounds bounds;
  bounds.sectorsPerCluster = 1;
  bounds.sectorCount = 100;
  bounds.deviceClusters = 100;
  qm::fat::CFATExtentPlanner(nullptr, bounds, directory, &used).Plan(&root);
  Planned out;
  for (CFATFileProperties* r : records) {
    Runs runs;
    if (IDataRunList* list = r->GetDataRunList()) {
      for (const DataRun& run : list->Runs()) runs.emplace_back(run.start, run.count);
    }
    out.runs.push_back(runs);
    out.reassembled.push_back(r->GetState() & STATE_REASSEMBLED);
  }
  for (uint64_t c = 0; c < 100; ++c) out.used.push_back(used.IsMarked(c));
  return out;
}

}  // namespace

TEST(FATExtentPlanner, WithoutATableFilesTakeTheClustersNoOtherEntryClaims) {
  // Cluster numbers; runs are counted from cluster 2.
  // Two files written one after the other: each in one piece.
  Planned p = Plan({{10, 5, false}, {15, 5, false}}, {});
  EXPECT_EQ(p.runs[0], (Runs{{8, 5}}));
  EXPECT_EQ(p.runs[1], (Runs{{13, 5}}));

  // The first file written in two pieces around the second: the second
  // keeps its clusters, the first finds its second piece after it.
  p = Plan({{10, 7, false}, {15, 5, false}}, {});
  EXPECT_EQ(p.runs[0], (Runs{{8, 5}, {18, 2}}));
  EXPECT_EQ(p.runs[1], (Runs{{13, 5}}));

  // A folder's cluster in the way is passed over.
  p = Plan({{10, 4, false}}, {12});
  EXPECT_EQ(p.runs[0], (Runs{{8, 2}, {11, 2}}));

  // A deleted file gets what the existing ones leave; its first cluster is
  // its own even under an existing file (overwritten since).
  p = Plan({{30, 3, true}, {31, 2, false}}, {});
  EXPECT_EQ(p.runs[1], (Runs{{29, 2}}));
  EXPECT_EQ(p.runs[0], (Runs{{28, 1}, {31, 2}}));

  // Existing files mark all their clusters as used; a deleted one only its
  // first, so that the carver does not list it again.
  p = Plan({{10, 3, false}, {40, 3, true}}, {});
  for (uint32_t c : {8, 9, 10, 38}) EXPECT_TRUE(p.used[c]) << c;
  for (uint32_t c : {11, 39, 40}) EXPECT_FALSE(p.used[c]) << c;
  EXPECT_EQ(p.reassembled, (std::vector<bool>{false, false}));
}

TEST(FATExtentPlanner, AllocationIsReplayedInTheOrderFilesWereWritten) {
  // Allocation wraps at the volume's end (cluster 101) to its first cluster;
  // the file is marked as put together from pieces.
  Planned p = Plan({{100, 4, false}, {2, 1, false}}, {3});
  EXPECT_EQ(p.runs[0], (Runs{{98, 2}, {2, 2}}));
  EXPECT_EQ(p.reassembled, (std::vector<bool>{true, false}));

  // A card filled with small files, every other one deleted, then a photo
  // written into the holes and deleted in turn: the photo, written last,
  // runs over the first clusters of the deleted small files; they get
  // what it leaves.
  p = Plan({{10, 4, true, 100}, {14, 4, false, 100}, {18, 4, true, 100}, {22, 4, false, 100}, {10, 8, true, 500}},
           {});
  EXPECT_EQ(p.runs[4], (Runs{{8, 4}, {16, 4}}));
  EXPECT_EQ(p.runs[1], (Runs{{12, 4}}));
  EXPECT_EQ(p.runs[3], (Runs{{20, 4}}));
  EXPECT_TRUE(p.reassembled[4]);

  // A file in use passes over the first cluster of a deleted file written
  // after it (that cluster was free then), but not of one written before.
  p = Plan({{10, 4, false, 100}, {12, 2, true, 200}}, {});
  EXPECT_EQ(p.runs[0], (Runs{{8, 2}, {11, 2}}));
  p = Plan({{10, 4, false, 200}, {12, 2, true, 100}}, {});
  EXPECT_EQ(p.runs[0], (Runs{{8, 4}}));
}

TEST(FATExtentPlanner, ContentDecidesBetweenReplayedAndPlainExtents) {
  // A photo (62 clusters from cluster 10, written last) and a small file
  // written before it at cluster 30: the replay goes around the small file,
  // the plain rule straight through it. The device holds the photo one way
  // or the other; its content decides, and a photo in pieces that does not
  // decode in either is marked damaged.
  QM_FIXTURE(list, "content_checks");
  const std::vector<uint8_t> photo = qmtest::ReadFileBytes((qmtest::FixtureDir(list) / "baseline.jpg").string());
  ASSERT_GT(photo.size(), 61u * kClusterBytes);
  ASSERT_LE(photo.size(), 62u * kClusterBytes);
  enum class Layout { kAround, kThrough, kSpoiled };
  for (Layout layout : {Layout::kAround, Layout::kThrough, Layout::kSpoiled}) {
    SCOPED_TRACE(static_cast<int>(layout));
    qmtest::CMemoryDev disk(400);
    // Data area from sector 0, cluster n at sector n - 2.
    const auto put = [&](size_t from, size_t clusters, uint64_t cluster) {
      const size_t n = std::min(photo.size() - from, clusters * kClusterBytes);
      std::memcpy(disk.Sector(cluster - 2), photo.data() + from, n);
    };
    if (layout == Layout::kThrough) {
      put(0, 62, 10);
    } else {
      put(0, 20, 10);
      put(20 * kClusterBytes, 42, 35);
    }
    if (layout == Layout::kSpoiled) std::memset(disk.Sector(35 - 2 + 10), 0x5A, 2 * kClusterBytes);

    CFileNode root;
    auto photoRecord = std::make_unique<CFATFileProperties>();
    photoRecord->SetName(L"IMG_0001.JPG");
    photoRecord->SetFirstCluster(10);
    photoRecord->SetSize(photo.size());
    photoRecord->SetModificationTime(500);
    CFATFileProperties* p = photoRecord.get();
    root.AppendChild(new CFileNode(std::move(photoRecord)));
    auto small = std::make_unique<CFATFileProperties>();
    small->SetName(L"NOTE.TXT");
    small->SetFirstCluster(30);
    small->SetSize(5 * kClusterBytes);
    small->SetModificationTime(100);
    root.AppendChild(new CFileNode(std::move(small)));

    std::vector<bool> directory(398, false);
    CClusterUseBitMap used(0, 398, 1);
    qm::fat::FATVolumeBounds bounds;
    bounds.sectorsPerCluster = 1;
    bounds.sectorCount = 398;
    bounds.deviceClusters = 398;
    qm::fat::CFATExtentPlanner planner(nullptr, bounds, directory, &used);
    planner.ReadContentFrom(&disk, 0);
    planner.Plan(&root);

    Runs runs;
    for (const DataRun& run : p->GetDataRunList()->Runs()) runs.emplace_back(run.start, run.count);
    if (layout == Layout::kThrough) {
      EXPECT_EQ(runs, (Runs{{8, 62}}));
      EXPECT_EQ(p->GetState() & (STATE_REASSEMBLED | STATE_DAMAGED), 0);
    } else {
      EXPECT_EQ(runs, (Runs{{8, 20}, {33, 42}}));
      EXPECT_EQ(p->GetState() & (STATE_REASSEMBLED | STATE_DAMAGED),
                layout == Layout::kSpoiled ? STATE_REASSEMBLED | STATE_DAMAGED : STATE_REASSEMBLED);
    }
  }
}

TEST(FATExtentPlanner, PastTheScansBudgetFilesAreNotReassembledAndSaySo) {
  // The photo of the test above in two pieces around the small file: with
  // the scan's allowance spent, neither the replay nor a content check
  // runs; the plain rule places the photo, marked as left by the budget.
  QM_FIXTURE(list, "content_checks");
  const std::vector<uint8_t> photo = qmtest::ReadFileBytes((qmtest::FixtureDir(list) / "baseline.jpg").string());
  qmtest::CMemoryDev disk(400);
  std::memcpy(disk.Sector(8), photo.data(), 20 * kClusterBytes);
  std::memcpy(disk.Sector(33), photo.data() + 20 * kClusterBytes, photo.size() - 20 * kClusterBytes);
  CFileNode root;
  auto photoRecord = std::make_unique<CFATFileProperties>();
  photoRecord->SetName(L"IMG_0001.JPG");
  photoRecord->SetFirstCluster(10);
  photoRecord->SetSize(photo.size());
  photoRecord->SetModificationTime(500);
  CFATFileProperties* p = photoRecord.get();
  root.AppendChild(new CFileNode(std::move(photoRecord)));
  auto small = std::make_unique<CFATFileProperties>();
  small->SetName(L"NOTE.TXT");
  small->SetFirstCluster(30);
  small->SetSize(5 * kClusterBytes);
  small->SetModificationTime(100);
  root.AppendChild(new CFileNode(std::move(small)));

  std::vector<bool> directory(398, false);
  CClusterUseBitMap used(0, 398, 1);
  qm::fat::FATVolumeBounds bounds;
  bounds.sectorsPerCluster = 1;
  bounds.sectorCount = 398;
  bounds.deviceClusters = 398;
  qm::GetSearchBudget().Reset(0);
  qm::fat::CFATExtentPlanner planner(nullptr, bounds, directory, &used);
  planner.ReadContentFrom(&disk, 0);
  planner.Plan(&root);
  qm::GetSearchBudget().Reset(qm::SearchBudget::AllowanceFor(0));

  Runs runs;
  for (const DataRun& run : p->GetDataRunList()->Runs()) runs.emplace_back(run.start, run.count);
  EXPECT_EQ(runs, (Runs{{8, 62}}));
  EXPECT_EQ(p->GetState() & (STATE_REASSEMBLED | STATE_DAMAGED | STATE_SEARCH_BUDGET), STATE_SEARCH_BUDGET);
}
