/*
 * Keeps one bit per cluster of a partition, set for clusters that files in the found-file tree
 * already occupy, so that later lookups by absolute sector can tell used space from free. MarkTree
 * walks the tree and turns each record's runs into cluster marks through MarkClusters and
 * MarkSector. IsClusterUsed translates a sector into a cluster and reads its bit.
 */
#include "fs/ClusterUseBitMap.h"

#include <algorithm>
#include <deque>

#include "fs/FileNode.h"

// The calloc'ed array has one spare word; 100 clusters gives (100 + 63) / 64 + 1 = 3 words. A
// sectors-per-cluster of 0 becomes 1, because IsClusterUsed and MarkSector divide by it.
CClusterUseBitMap::CClusterUseBitMap(uint64_t unitBaseSector, uint64_t clusterCount, uint32_t sectorsPerCluster)
    : base_(unitBaseSector),
      clusters_(std::min(clusterCount, kMaxMappedClusters)),
      sectorsPerCluster_(sectorsPerCluster == 0 ? 1 : sectorsPerCluster),
      bits_(static_cast<uint64_t*>(std::calloc((clusters_ + 63) / 64 + 1, sizeof(uint64_t)))) {
  // Without memory every cluster counts as used, so nothing is carved twice.
  if (!bits_) clusters_ = 0;
}

bool CClusterUseBitMap::IsMarked(uint64_t cluster) const {
  if (cluster >= clusters_) return true;
  return (bits_[cluster / 64] >> (cluster % 64)) & 1;
}

// With base 2048 and 8 sectors per cluster, sector 2100 maps to cluster (2100 - 2048) / 8 = 6.
bool CClusterUseBitMap::IsClusterUsed(uint64_t sector) const {
  if (sector < base_) return true;
  return IsMarked((sector - base_) / sectorsPerCluster_);
}

void CClusterUseBitMap::MarkCluster(uint64_t cluster) {
  if (cluster < clusters_) bits_[cluster / 64] |= 1ull << (cluster % 64);
}

void CClusterUseBitMap::MarkClusters(uint64_t first, uint64_t count) {
  if (first >= clusters_) return;
  const uint64_t end = first + std::min(count, clusters_ - first);
  uint64_t c = first;
  // The range is filled in three steps: single bits up to a 64-bit word boundary, then whole
  // words, then the remaining bits. For first 60 and count 100 (end 160), bits 60 to 63 are set
  // one at a time, word 1 is filled with ones, and bits 128 to 159 are set one at a time.
  for (; c < end && c % 64 != 0; ++c) bits_[c / 64] |= 1ull << (c % 64);
  for (; c + 64 <= end; c += 64) bits_[c / 64] = ~0ull;
  for (; c < end; ++c) bits_[c / 64] |= 1ull << (c % 64);
}

void CClusterUseBitMap::MarkSector(uint64_t sector) {
  if (sector < base_) return;
  MarkCluster((sector - base_) / sectorsPerCluster_);
  // A file record spans two sectors; with one-sector clusters it covers two.
  if (sectorsPerCluster_ == 1) MarkCluster(sector - base_ + 1);
}

void CClusterUseBitMap::MarkTree(CFileNode* root) {
  // Cluster size in bytes assumes 512-byte sectors.
  const uint64_t clusterBytes = static_cast<uint64_t>(sectorsPerCluster_) * 512;
  std::deque<CFileNode*> queue{root};
  while (!queue.empty()) {
    CFileNode* node = queue.front();
    queue.pop_front();
    // Children are queued before the record check, so nodes without a record still have their
    // subtrees marked.
    for (CFileNode* c = node->GetFirstChild(); c; c = c->GetNextSibling()) queue.push_back(c);
    IFileProperties* r = node->GetRecord();
    if (!r) continue;
    if (auto* located = dynamic_cast<IRecordLocation*>(r)) MarkSector(located->GetRecordSector());
    IDataRunList* runs = r->GetDataRunList();
    if (!runs) continue;
    if (runs->IsResident()) {
      // For a resident list the run start is an absolute sector, which MarkSector takes directly.
      if (!runs->Runs().empty()) MarkSector(runs->Runs().front().start);
      continue;
    }
    uint64_t covered = 0;  // bytes
    const uint64_t size = r->GetSize();
    for (const DataRun& run : runs->Runs()) {
      if (covered >= size) break;
      if (run.start == kSparseRunStart) continue;
      // This is the number of clusters still needed to cover the size, rounded up; size 10000 with
      // 4096-byte clusters and nothing covered gives 9999 / 4096 + 1 = 3.
      const uint64_t needed = (size - covered - 1) / clusterBytes + 1;
      const uint64_t n = std::min(run.count, needed);
      // Clusters beyond the map (a damaged run) count as used already.
      MarkClusters(run.start, n);
      // Once a run supplies every needed cluster, covered jumps to size, and the check at the top
      // of the loop stops the walk.
      covered = n >= needed ? size : covered + n * clusterBytes;
    }
  }
}
