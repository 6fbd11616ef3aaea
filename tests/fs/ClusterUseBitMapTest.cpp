#include <gtest/gtest.h>

#include <memory>

#include "fs/ClusterUseBitMap.h"
#include "fs/FileNode.h"

namespace {

// A found file with the runs given; optionally knowing its on-disk record.
class Record : public CCommonFileProperties, public IRecordLocation {
public:
  Record(uint64_t size, std::initializer_list<DataRun> runs, uint64_t recordSector = 0)
      : recordSector_(recordSector) {
    SetSize(size);
    auto list = std::make_unique<CNoneResidentNTFSDataRunList>();
    for (const DataRun& r : runs) list->AddRun(r);
    SetDataRunList(std::move(list));
  }
  uint64_t GetRecordSector() const override { return recordSector_; }

private:
  uint64_t recordSector_;
};

CFileNode* Node(std::unique_ptr<IFileProperties> record) { return new CFileNode(std::move(record)); }

}  // namespace

TEST(ClusterUseBitMap, QueryAtTheEdgesOfTheMap) {
  // 10 clusters of 4 sectors from sector 100; the last cluster is 136..139.
  CClusterUseBitMap map(100, 10, 4);
  map.MarkCluster(3);
  struct Case { uint64_t sector; bool used; } cases[] = {
      {0, true}, {99, true},                   // before the unit base
      {100, false}, {111, false},
      {112, true}, {115, true}, {116, false},  // cluster 3
      {136, false}, {139, false},              // first and last sector of the last cluster
      {140, true}, {UINT64_MAX, true},         // one cluster past the end and far beyond
  };
  for (const Case& c : cases) EXPECT_EQ(map.IsClusterUsed(c.sector), c.used) << c.sector;
  map.MarkCluster(9);
  EXPECT_TRUE(map.IsClusterUsed(136));
}

TEST(ClusterUseBitMap, RangesAcrossWordsAndDamagedCounts) {
  CClusterUseBitMap map(0, 300, 1);
  map.MarkClusters(60, 140);
  EXPECT_FALSE(map.IsMarked(59));
  EXPECT_TRUE(map.IsMarked(60));
  EXPECT_TRUE(map.IsMarked(127));
  EXPECT_TRUE(map.IsMarked(199));
  EXPECT_FALSE(map.IsMarked(200));
  map.MarkClusters(290, UINT64_MAX);  // cut at the map's end
  EXPECT_TRUE(map.IsMarked(299));
  EXPECT_FALSE(map.IsMarked(289));

  // An unknown (all ones) count maps no more than a real volume can have.
  CClusterUseBitMap unknown(0, ~0ull, 8);
  EXPECT_FALSE(unknown.IsClusterUsed(0));
  EXPECT_FALSE(unknown.IsClusterUsed((CClusterUseBitMap::kMaxMappedClusters - 1) * 8));
  EXPECT_TRUE(unknown.IsClusterUsed(CClusterUseBitMap::kMaxMappedClusters * 8));
}

TEST(ClusterUseBitMap, TreeWalkMarksRunsUpToTheSizeRecordsAndResidentData) {
  // 4 KiB clusters from sector 1000, 100 clusters.
  CFileSystemNode root;
  auto* folder = Node(std::make_unique<Record>(0, std::initializer_list<DataRun>{}));
  root.AppendChild(folder);
  // 10,000 bytes need 3 clusters: 2 of the first run, then 1 of the second.
  folder->AppendChild(Node(std::make_unique<Record>(10000, std::initializer_list<DataRun>{{10, 2}, {20, 5}})));
  // A sparse run marks nothing and covers nothing.
  folder->AppendChild(Node(std::make_unique<Record>(8192, std::initializer_list<DataRun>{{kSparseRunStart, 1}, {40, 3}})));
  // A damaged run past the map does not stop the runs after it.
  folder->AppendChild(Node(std::make_unique<Record>(5 * 4096, std::initializer_list<DataRun>{{1ull << 40, 2}, {60, 10}})));
  // A file record at sector 1000 + 8 * 50 + 3, i.e. in cluster 50.
  folder->AppendChild(Node(std::make_unique<Record>(0, std::initializer_list<DataRun>{}, 1403)));
  // Resident data: only the cluster of its record's sector.
  auto resident = std::make_unique<CCommonFileProperties>();
  resident->SetSize(100);
  resident->SetDataRunList(std::make_unique<CResidentNTFSDataRunList>(1000 + 8 * 70, 0x98));
  folder->AppendChild(Node(std::move(resident)));

  CClusterUseBitMap map(1000, 100, 8);
  map.MarkTree(&root);
  std::vector<uint64_t> marked;
  for (uint64_t c = 0; c < 100; ++c)
    if (map.IsMarked(c)) marked.push_back(c);
  EXPECT_EQ(marked, (std::vector<uint64_t>{10, 11, 20, 40, 41, 50, 60, 61, 62, 70}));
}

TEST(ClusterUseBitMap, OneSectorClustersMarkBothSectorsOfAFileRecord) {
  CClusterUseBitMap map(2000, 50, 1);
  map.MarkSector(2010);
  EXPECT_TRUE(map.IsMarked(10));
  EXPECT_TRUE(map.IsMarked(11));
  EXPECT_FALSE(map.IsMarked(12));
  map.MarkSector(1999);  // before the unit base: nothing
  EXPECT_FALSE(map.IsMarked(0));
}
