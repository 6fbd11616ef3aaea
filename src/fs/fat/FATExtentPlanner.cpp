#include "fs/fat/FATExtentPlanner.h"

#include <algorithm>
#include <memory>

#include "fs/ClusterUseBitMap.h"
#include "fs/FileNode.h"
#include "fs/fat/FATAllocationReplay.h"
#include "fs/fat/FATFileProperties.h"
#include "fs/fat/FATTable.h"
#include "storage/IStorageDev.h"

namespace qm::fat {

namespace {

CFATFileProperties* FatFile(const CFileNode* node) { return dynamic_cast<CFATFileProperties*>(node->GetRecord()); }

// Every file below root, in tree order.
std::vector<CFileNode*> FilesBelow(CFileNode* root) {
  std::vector<CFileNode*> files;
  std::vector<CFileNode*> stack{root};
  while (!stack.empty()) {
    CFileNode* folder = stack.back();
    stack.pop_back();
    for (CFileNode* c = folder->GetFirstChild(); c; c = c->GetNextSibling()) {
      if (c->IsFolder()) {
        stack.push_back(c);
      } else if (FatFile(c)) {
        files.push_back(c);
      }
    }
  }
  return files;
}

bool HasContents(const CFATFileProperties& r) { return r.GetFirstCluster() >= 2 && r.GetSize() > 0; }

}  // namespace

CFATExtentPlanner::CFATExtentPlanner(const IFATTable* fat, const FATVolumeBounds& bounds,
                                     const std::vector<bool>& directoryClusters, CClusterUseBitMap* used)
    : fat_(fat),
      bounds_(bounds),
      directoryClusters_(directoryClusters),
      used_(used),
      clusterBytes_(uint64_t{bounds.sectorsPerCluster} * kSectorSize),
      volumeClusters_(bounds.sectorsPerCluster
                          ? (bounds.sectorCount + bounds.sectorsPerCluster - 1) / bounds.sectorsPerCluster
                          : 0) {}

void CFATExtentPlanner::Plan(CFileNode* root) {
  if (bounds_.sectorsPerCluster == 0) return;
  const std::vector<CFileNode*> files = FilesBelow(root);
  if (!fat_) {
    std::vector<CFATFileProperties*> all;
    for (CFileNode* f : files) all.push_back(FatFile(f));
    ReplayWithoutChains(all);
  } else {
    // Files the table gives no chain: deleted ones, and those of folders
    // found only on the disk. When some of them were still in use when
    // their chains were lost (a formatted volume, a deleted folder), the
    // table was emptied under them and their allocation is replayed;
    // otherwise they go on through the clusters no chain holds.
    std::vector<CFATFileProperties*> unchained;
    bool inUseWhenLost = false;
    for (CFileNode* f : files) {
      CFATFileProperties* r = FatFile(f);
      if (!HasContents(*r)) continue;
      if (HasChain(*r)) {
        FollowChain(r);
      } else {
        unchained.push_back(r);
        inUseWhenLost |= !r->IsEntryDeleted();
      }
    }
    if (inUseWhenLost) {
      ReplayWithoutChains(unchained);
    } else {
      for (CFATFileProperties* r : unchained) FollowFreeClusters(r);
    }
  }
  if (bounds_.cutByDevice) CutAtDeviceEnd(files);
}

bool CFATExtentPlanner::InVolume(uint64_t runStart, uint64_t runLength) const {
  return (runStart + runLength) * bounds_.sectorsPerCluster <= bounds_.sectorCount;
}

bool CFATExtentPlanner::HasChain(const CFATFileProperties& record) const {
  // A file listed in a folder known only from the disk counts as deleted,
  // yet its entry may still own a chain: then the chain holds its bytes.
  const bool chainOwned = (fat_->GetNextCluster(record.GetFirstCluster()) & 0x0FFFFFFF) != 0;
  return !record.IsEntryDeleted() && (!(record.GetState() & STATE_DELETED) || chainOwned);
}

void CFATExtentPlanner::FollowFreeClusters(CFATFileProperties* record) {
  // The file is supposed to follow on through the free clusters: a cluster
  // the table gives to a chain (its end or its middle) holds a file written
  // since, never this one's bytes.
  const uint64_t size = record->GetSize();
  auto runs = std::make_unique<CFATDataRunList>();
  uint64_t gathered = 0;
  for (uint64_t c = record->GetFirstCluster(); gathered < size && c <= 0xFFFFFFFF && c - 2 < volumeClusters_; ++c) {
    if ((fat_->GetNextCluster(static_cast<uint32_t>(c)) & 0x0FFFFFFF) != 0) continue;
    runs->AddRun(c - 2, 1);
    gathered += clusterBytes_;
  }
  if (runs->RunCount() > 0) record->SetDataRunList(std::move(runs));
}

void CFATExtentPlanner::FollowChain(CFATFileProperties* record) {
  const uint64_t first = record->GetFirstCluster();
  const uint64_t size = record->GetSize();
  auto runs = std::make_unique<CFATDataRunList>();
  const uint64_t needed = (size + clusterBytes_ - 1) / clusterBytes_;
  uint64_t runStart = first - 2;
  uint64_t runLength = 1;
  uint64_t current = first;
  uint64_t gathered = 0;  // clusters in runs already added
  // A loaded FAT12 copy is not checked for loops; a chain longer than the
  // volume is one.
  for (uint64_t steps = 0;; ++steps) {
    if (steps > volumeClusters_) return;
    const uint32_t next = fat_->GetNextCluster(static_cast<uint32_t>(current));
    if (next < 2 || next > 0x0FFFFFF7) {
      // End of chain or free: the rest is taken to follow on.
      if (needed > gathered) runLength = std::max(runLength, needed - gathered);
      if (!InVolume(runStart, runLength)) return;
      runs->AddRun(runStart, runLength);
      break;
    }
    if (uint64_t{next} == current + 1) {
      ++runLength;
      current = next;
      continue;
    }
    if (!InVolume(runStart, runLength)) return;
    runs->AddRun(runStart, runLength);
    gathered += runLength;
    if (gathered * clusterBytes_ >= size) break;
    runStart = uint64_t{next} - 2;
    runLength = 1;
    current = next;
  }
  for (const DataRun& run : runs->Runs()) used_->MarkClusters(run.start, run.count);
  record->SetDataRunList(std::move(runs));
}

void CFATExtentPlanner::ReplayWithoutChains(const std::vector<CFATFileProperties*>& records) {
  // Folders, and the chains the table still gives, are no file's to take.
  const uint64_t clusters =
      bounds_.dataClusters ? std::min(bounds_.dataClusters, volumeClusters_) : volumeClusters_;
  std::vector<bool> held(clusters, false);
  for (size_t i = 0; i < held.size() && i < directoryClusters_.size(); ++i) held[i] = directoryClusters_[i];
  if (fat_) {
    for (uint64_t c = 0; c < clusters && c + 2 <= 0xFFFFFFFF; ++c) {
      if ((fat_->GetNextCluster(static_cast<uint32_t>(c + 2)) & 0x0FFFFFFF) != 0) held[c] = true;
    }
  }
  std::vector<CFATFileProperties*> kept;
  std::vector<ReplayedFile> replayed;
  for (CFATFileProperties* r : records) {
    if (!HasContents(*r) || r->GetFirstCluster() - 2 >= clusters) continue;
    ReplayedFile f;
    f.first = r->GetFirstCluster() - 2;
    f.clusters = (r->GetSize() + clusterBytes_ - 1) / clusterBytes_;
    f.writeTime = r->GetCreationTime() ? r->GetCreationTime() : r->GetModificationTime();
    f.live = !r->IsEntryDeleted();
    kept.push_back(r);
    replayed.push_back(f);
  }
  const std::vector<std::vector<DataRun>> runs = ReplayAllocation(replayed, held);
  for (size_t i = 0; i < kept.size(); ++i) {
    auto list = std::make_unique<CFATDataRunList>();
    for (const DataRun& run : runs[i]) list->AddRun(run);
    // The clusters of a file in use are its own; of a deleted one only the
    // first is certain, which is enough to keep the carver from listing the
    // same file again.
    if (replayed[i].live) {
      for (const DataRun& run : runs[i]) used_->MarkClusters(run.start, run.count);
    } else if (!runs[i].empty()) {
      used_->MarkClusters(replayed[i].first, 1);
    }
    if (list->RunCount() > 1) kept[i]->SetState(kept[i]->GetState() | STATE_REASSEMBLED);
    kept[i]->SetDataRunList(std::move(list));
  }
}

void CFATExtentPlanner::CutAtDeviceEnd(const std::vector<CFileNode*>& files) {
  for (CFileNode* f : files) {
    CFATFileProperties* r = FatFile(f);
    const IDataRunList* runs = r->GetDataRunList();
    if (!runs) continue;
    auto kept = std::make_unique<CFATDataRunList>();
    bool cut = false;
    for (const DataRun& run : runs->Runs()) {
      const uint64_t end = std::min(run.start + run.count, bounds_.deviceClusters);
      if (end < run.start + run.count) cut = true;
      if (run.start < end) kept->AddRun(run.start, end - run.start);
    }
    if (!cut) continue;
    if (kept->RunCount() == 0) {
      // Nothing of it is on the device.
      f->GetParent()->RemoveChild(f);
      delete f;
      continue;
    }
    r->SetDataRunList(std::move(kept));
    r->SetState(r->GetState() | STATE_DAMAGED);
  }
}

}  // namespace qm::fat
