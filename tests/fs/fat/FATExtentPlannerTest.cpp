// Extents of files on a volume without a readable FAT: each goes on from
// its first cluster through the clusters no other entry claims.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "fs/ClusterUseBitMap.h"
#include "fs/FileNode.h"
#include "fs/fat/FATExtentPlanner.h"
#include "fs/fat/FATFileProperties.h"

namespace {

constexpr uint32_t kClusterBytes = 512;

struct File {
  uint32_t firstCluster;
  uint32_t clusters;
  bool deleted;
};

using Runs = std::vector<std::pair<uint64_t, uint64_t>>;  // {start, count}

struct Planned {
  std::vector<Runs> runs;  // per file, in the order given
  std::vector<bool> used;                  // by cluster - 2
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
}
