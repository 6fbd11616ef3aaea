#include "fs/ClusterUseBitMap.h"

#include <deque>

#include "fs/FileNode.h"

CClusterUseBitMap::CClusterUseBitMap(uint64_t unitBaseSector, uint64_t clusterCount, uint32_t sectorsPerCluster)
    : base_(unitBaseSector),
      clusters_(clusterCount),
      sectorsPerCluster_(sectorsPerCluster == 0 ? 1 : sectorsPerCluster),
      bits_((clusterCount + 63) / 64, 0) {}

bool CClusterUseBitMap::IsMarked(uint64_t cluster) const {
  if (cluster >= clusters_) return true;
  return (bits_[cluster / 64] >> (cluster % 64)) & 1;
}

bool CClusterUseBitMap::IsClusterUsed(uint64_t sector) const {
  if (sector < base_) return true;
  return IsMarked((sector - base_) / sectorsPerCluster_);
}

void CClusterUseBitMap::MarkCluster(uint64_t cluster) {
  if (cluster < clusters_) bits_[cluster / 64] |= 1ull << (cluster % 64);
}

void CClusterUseBitMap::MarkSector(uint64_t sector) {
  if (sector < base_) return;
  MarkCluster((sector - base_) / sectorsPerCluster_);
  // A file record spans two sectors; with one-sector clusters it covers two.
  if (sectorsPerCluster_ == 1) MarkCluster(sector - base_ + 1);
}

void CClusterUseBitMap::MarkTree(CFileNode* root) {
  const uint64_t clusterBytes = static_cast<uint64_t>(sectorsPerCluster_) * 512;
  std::deque<CFileNode*> queue{root};
  while (!queue.empty()) {
    CFileNode* n = queue.front();
    queue.pop_front();
    for (CFileNode* c = n->GetFirstChild(); c; c = c->GetNextSibling()) queue.push_back(c);
    IFileProperties* r = n->GetRecord();
    if (!r) continue;
    if (auto* located = dynamic_cast<IRecordLocation*>(r)) MarkSector(located->GetRecordSector());
    IDataRunList* runs = r->GetDataRunList();
    if (!runs) continue;
    if (runs->IsResident()) {
      if (!runs->Runs().empty()) MarkSector(runs->Runs().front().start);
      continue;
    }
    uint64_t covered = 0;
    const uint64_t size = r->GetSize();
    for (const DataRun& run : runs->Runs()) {
      if (covered >= size) break;
      if (run.start == kSparseRunStart) continue;
      // Clusters past the map need no mark; a corrupt run may be huge.
      uint64_t inMap = run.start < clusters_ ? clusters_ - run.start : 0;
      uint64_t n = run.count < inMap ? run.count : inMap;
      for (uint64_t k = 0; k < n && covered < size; ++k) {
        MarkCluster(run.start + k);
        covered += clusterBytes;
      }
      if (run.count > n) break;
    }
  }
}
