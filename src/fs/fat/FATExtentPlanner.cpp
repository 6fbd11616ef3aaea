#include "fs/fat/FATExtentPlanner.h"

#include <algorithm>
#include <memory>

#include "app/CountText.h"
#include "app/TextIds.h"
#include "fs/ClusterUseBitMap.h"
#include "fs/IDIRBuildCallback.h"
#include "fs/FileNode.h"
#include "fs/SearchBudget.h"
#include "fs/fat/FATAllocationReplay.h"
#include "fs/fat/FATFileProperties.h"
#include "fs/fat/FATTable.h"
#include "raw/check/ContentCheck.h"
#include "raw/check/ContentSource.h"
#include "storage/IStorageDev.h"

namespace qm::fat {

namespace {

bool SameRuns(const std::vector<DataRun>& a, const std::vector<DataRun>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const DataRun& x, const DataRun& y) { return x.start == y.start && x.count == y.count; });
}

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
    PlaceUnchained(all, true);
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
    PlaceUnchained(unchained, inUseWhenLost);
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

std::vector<DataRun> CFATExtentPlanner::FreeClusterRuns(const CFATFileProperties& record) const {
  // The file is supposed to follow on through the free clusters: a cluster
  // the table gives to a chain (its end or its middle) holds a file written
  // since, never this one's bytes. Without a table: the clusters that follow.
  // A first cluster under a chain says the other way round: a file written
  // since took this one's place, from its first cluster on. The file then
  // runs on from there as it was written; what the other file holds of it
  // is told as overwritten.
  const uint64_t size = record.GetSize();
  const auto chained = [this](uint64_t c) {
    return fat_ && (fat_->GetNextCluster(static_cast<uint32_t>(c)) & 0x0FFFFFFF) != 0;
  };
  const bool startTaken = chained(record.GetFirstCluster());
  CFATDataRunList runs;
  uint64_t gathered = 0;
  for (uint64_t c = record.GetFirstCluster(); gathered < size && c <= 0xFFFFFFFF && c - 2 < volumeClusters_; ++c) {
    if (!startTaken && chained(c)) continue;
    runs.AddRun(c - 2, 1);
    gathered += clusterBytes_;
  }
  return {runs.Runs().begin(), runs.Runs().end()};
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

std::vector<std::vector<DataRun>> CFATExtentPlanner::Replay(const std::vector<CFATFileProperties*>& records) const {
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
  std::vector<size_t> index;
  std::vector<ReplayedFile> replayed;
  for (size_t i = 0; i < records.size(); ++i) {
    const CFATFileProperties* r = records[i];
    if (r->GetFirstCluster() - 2 >= clusters) continue;
    ReplayedFile f;
    f.first = r->GetFirstCluster() - 2;
    f.clusters = (r->GetSize() + clusterBytes_ - 1) / clusterBytes_;
    f.writeTime = r->GetCreationTime() ? r->GetCreationTime() : r->GetModificationTime();
    f.live = !r->IsEntryDeleted();
    index.push_back(i);
    replayed.push_back(f);
  }
  std::vector<std::vector<DataRun>> runs(records.size());
  bool budgetReached = false;
  std::vector<std::vector<DataRun>> placed = ReplayAllocation(replayed, held, &GetSearchBudget(), &budgetReached);
  if (budgetReached) {
    // Files the replay did not reach are marked, and placed by the plain rule.
    for (size_t k = 0; k < index.size(); ++k) {
      if (placed[k].empty()) records[index[k]]->SetState(records[index[k]]->GetState() | STATE_SEARCH_BUDGET);
    }
  }
  for (size_t k = 0; k < index.size(); ++k) runs[index[k]] = std::move(placed[k]);
  return runs;
}

qm::raw::ContentCheckResult CFATExtentPlanner::CheckRuns(const CFATFileProperties& record,
                                                         const std::vector<DataRun>& runs) const {
  if (!device_ || runs.empty()) return {};
  // Each check decodes the file once; past the scan's budget, none.
  if (!GetSearchBudget().Spend(record.GetSize())) return {};
  std::vector<qm::raw::SectorExtent> extents;
  for (const DataRun& run : runs) {
    extents.push_back({unitBase_ + run.start * bounds_.sectorsPerCluster, run.count * bounds_.sectorsPerCluster});
  }
  qm::raw::CExtentContentSource source(device_, std::move(extents), record.GetSize());
  if (source.Size() < record.GetSize()) return {};
  return qm::raw::CheckContent(source);
}

void CFATExtentPlanner::PlaceUnchained(const std::vector<CFATFileProperties*>& input, bool replayFirst) {
  std::vector<CFATFileProperties*> records;
  for (CFATFileProperties* r : input) {
    if (HasContents(*r)) records.push_back(r);
  }
  const std::vector<std::vector<DataRun>> replayed = Replay(records);
  const bool staged = callback_ && device_ && !records.empty();
  if (staged) callback_->BeginStage(CountText(qm::text::kCheckingFiles, records.size()), records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    if (GetSearchBudget().Stopped() || (staged && callback_->SetProgress(i) == -1)) return;
    CFATFileProperties* r = records[i];
    const std::vector<DataRun> plain = FreeClusterRuns(*r);
    // The replay where it applies, else the plain rule; where the two
    // differ, the content of each says which holds the file.
    const bool notReplayed = replayed[i].empty() && (r->GetState() & STATE_SEARCH_BUDGET);
    bool fromReplay = replayFirst && !notReplayed;
    const std::vector<DataRun>* chosen = fromReplay ? &replayed[i] : &plain;
    const std::vector<DataRun>* other = fromReplay ? &plain : &replayed[i];
    qm::raw::ContentCheckResult verdict;
    bool checked = false;
    if (!other->empty() && !SameRuns(*chosen, *other)) {
      // Past the budget the first answer stands, unchecked.
      if (GetSearchBudget().Exhausted()) r->SetState(r->GetState() | STATE_SEARCH_BUDGET);
      verdict = CheckRuns(*r, *chosen);
      const qm::raw::ContentCheckResult alternative = CheckRuns(*r, *other);
      checked = true;
      if (qm::raw::BetterContent(alternative, verdict)) {
        std::swap(chosen, other);
        fromReplay = !fromReplay;
        verdict = alternative;
      }
    }
    const bool reassembled = fromReplay && chosen->size() > 1;
    if (reassembled && !checked) verdict = CheckRuns(*r, *chosen);
    auto list = std::make_unique<CFATDataRunList>();
    for (const DataRun& run : *chosen) list->AddRun(run);
    if (list->RunCount() == 0) continue;
    // Where the table is gone, the clusters of a file in use are its own;
    // of a deleted one only the first is certain, which is enough to keep
    // the carver from listing the same file again. Where the table holds,
    // the carver still sees what deleted files left.
    if (replayFirst && !r->IsEntryDeleted()) {
      for (const DataRun& run : *chosen) used_->MarkClusters(run.start, run.count);
    } else if (replayFirst) {
      used_->MarkClusters(r->GetFirstCluster() - 2, 1);
    }
    uint16_t state = r->GetState();
    if (reassembled) state |= STATE_REASSEMBLED;
    // Put together from pieces and still not whole: offered all the same.
    if (reassembled && verdict.verdict == qm::raw::ContentVerdict::kBroken) state |= STATE_DAMAGED;
    r->SetState(state);
    r->SetDataRunList(std::move(list));
  }
  if (staged) callback_->EndStage();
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
