#include "fs/fat/FATExtentPlanner.h"

#include <algorithm>
#include <memory>

#include "fs/ClusterUseBitMap.h"
#include "fs/FileNode.h"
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
  if (fat_) {
    for (CFileNode* f : files) PlanWithTable(FatFile(f));
  } else {
    PlanWithoutTable(files);
  }
  if (bounds_.cutByDevice) CutAtDeviceEnd(files);
}

bool CFATExtentPlanner::InVolume(uint64_t runStart, uint64_t runLength) const {
  return (runStart + runLength) * bounds_.sectorsPerCluster <= bounds_.sectorCount;
}

void CFATExtentPlanner::PlanWithTable(CFATFileProperties* record) {
  if (!HasContents(*record)) return;
  // A file listed in a folder known only from the disk counts as deleted,
  // yet its entry may still own a chain: then the chain holds its bytes.
  const bool chainOwned = (fat_->GetNextCluster(record->GetFirstCluster()) & 0x0FFFFFFF) != 0;
  const bool exists = !record->IsEntryDeleted() && (!(record->GetState() & STATE_DELETED) || chainOwned);
  if (exists) {
    FollowChain(record);
  } else {
    FollowFreeClusters(record);
  }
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

void CFATExtentPlanner::PlanWithoutTable(const std::vector<CFileNode*>& files) {
  // Without a table a file is taken to go on from its first cluster through
  // the clusters no other entry claims: folders, the first clusters of other
  // files, and the clusters given to files before it. Files that started
  // later take their clusters first, so that an earlier file written in two
  // pieces around a later one still finds its second piece. Files whose
  // entries exist come first; deleted ones get what is left.
  std::vector<bool> claimed(volumeClusters_, false);
  for (size_t i = 0; i < claimed.size() && i < directoryClusters_.size(); ++i) claimed[i] = directoryClusters_[i];
  std::vector<CFATFileProperties*> existing;
  std::vector<CFATFileProperties*> deleted;
  for (CFileNode* f : files) {
    CFATFileProperties* r = FatFile(f);
    if (!HasContents(*r) || r->GetFirstCluster() - 2 >= volumeClusters_) continue;
    (r->IsEntryDeleted() ? deleted : existing).push_back(r);
  }
  const auto laterFirst = [](const CFATFileProperties* a, const CFATFileProperties* b) {
    return a->GetFirstCluster() > b->GetFirstCluster();
  };
  std::stable_sort(existing.begin(), existing.end(), laterFirst);
  std::stable_sort(deleted.begin(), deleted.end(), laterFirst);
  for (const CFATFileProperties* r : existing) claimed[r->GetFirstCluster() - 2] = true;
  for (CFATFileProperties* r : existing) ClaimContiguous(r, claimed, true);
  for (const CFATFileProperties* r : deleted) claimed[r->GetFirstCluster() - 2] = true;
  for (CFATFileProperties* r : deleted) ClaimContiguous(r, claimed, false);
}

void CFATExtentPlanner::ClaimContiguous(CFATFileProperties* record, std::vector<bool>& claimed, bool existing) {
  const uint64_t first = record->GetFirstCluster() - 2;
  const uint64_t size = record->GetSize();
  auto runs = std::make_unique<CFATDataRunList>();
  uint64_t gathered = 0;
  for (uint64_t c = first; gathered < size && c < volumeClusters_; ++c) {
    if (c != first && claimed[c]) continue;
    claimed[c] = true;
    runs->AddRun(c, 1);
    gathered += clusterBytes_;
  }
  // The clusters of a file that exists are its own; of a deleted one only
  // the first is certain, which is enough to keep the carver from listing
  // the same file again.
  if (existing) {
    for (const DataRun& run : runs->Runs()) used_->MarkClusters(run.start, run.count);
  } else {
    used_->MarkClusters(first, 1);
  }
  record->SetDataRunList(std::move(runs));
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
