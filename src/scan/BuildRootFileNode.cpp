/*
 * Runs the sweep with every engine sharing one carved-file set, then chooses the partitions to
 * rebuild plus any lost volumes. Each is built with the first engine that supports its file
 * system, and the trees go under a new root. FAT32 trees get alternative copies and lost volumes a
 * label; when nothing is rebuilt, the carved files form a raw folder instead. Finally carved
 * duplicates are dropped, known damage is marked, statistics are recomputed and zero-size files
 * are pruned. Running out of memory, a cancelled scan or build, or a failed root gives null, with
 * the reason set in the report where there is one.
 */
#include "scan/BuildRootFileNode.h"

#include <algorithm>
#include <memory>
#include <new>

#include "app/Log.h"
#include "app/StringTable.h"
#include "app/TextIds.h"
#include "fs/IDIRBuildCallback.h"
#include "fs/FileNode.h"
#include "fs/IFileSystemSearchController.h"
#include "fs/RawFileInfo.h"
#include "fs/SearchedPartitionInfo.h"
#include "fs/ntfs/NtfsEvidence.h"
#include "fs/SearchBudget.h"
#include "raw/RawFolderBuilder.h"
#include "scan/AlternativeCopies.h"
#include "scan/CarvedCopies.h"
#include "scan/CombinedScan.h"
#include "scan/KnownDamage.h"
#include "scan/IIntelligentSearchCallback.h"
#include "scan/PruneZeroSizeFiles.h"
#include "scan/RootNode.h"
#include "scan/ScanEngines.h"
#include "storage/IStorageDev.h"

namespace {

// A null build callback never cancels; Poll returning -1 means the user cancelled.
bool BuildCancelled(const ScanProgress& progress) { return progress.build && progress.build->Poll() == -1; }

// "Lost FAT32 volume at sector 8192".
std::wstring LostVolumeLabel(const CSearchedPartitionInfo& p) {
  // Only the first "%1" and the first "%2" are filled, each two characters wide; a marker missing
  // from the text leaves the text unchanged.
  std::wstring text = LoadText(qm::text::kLostVolumeAtSector);
  const auto fill = [&](const wchar_t* mark, const std::wstring& value) {
    const size_t at = text.find(mark);
    if (at != std::wstring::npos) text.replace(at, 2, value);
  };
  fill(L"%1", FileSystemName(p.fileSystemType));
  fill(L"%2", std::to_wstring(p.bootSector));
  return text;
}

void Report(ScanReport* report, const std::vector<CSearchedPartitionInfo*>& ranked,
            const std::vector<CSearchedPartitionInfo*>& chosen, const std::vector<CSearchedPartitionInfo*>& lost) {
  if (!report) return;
  for (const CSearchedPartitionInfo* p : ranked) {
    FoundPartition f;
    f.fileSystemType = p->fileSystemType;
    f.bootSector = p->bootSector;
    f.sectorCount = p->sectorCount;
    f.unitBaseSector = p->unitBaseSector;
    f.sectorsPerCluster = p->sectorsPerCluster;
    f.score = p->score;
    f.lost = std::find(lost.begin(), lost.end(), p) != lost.end();
    // A lost volume counts as rebuilt too, since lost volumes are appended to the rebuild list.
    f.rebuilt = f.lost || std::find(chosen.begin(), chosen.end(), p) != chosen.end();
    if (const auto* ntfs = dynamic_cast<const CSearchedNTFSPartitionInfo*>(p)) {
      // Set only for NTFS: a $MFT record sector was found, and neither the boot sector nor its
      // copy was seen.
      f.mftOnly = ntfs->mftRecordSector != ~0ull &&
                  !(ntfs->evidenceFlags & (NTFS_EVIDENCE_BOOT_SECTOR | NTFS_EVIDENCE_BOOT_COPY));
    }
    report->partitions.push_back(f);
  }
}

}  // namespace

std::wstring PartitionListSuffix(const FoundPartition& partition) {
  return partition.mftOnly ? LoadText(qm::text::kMFTOnly) : std::wstring();
}

namespace {

CFileSystemNode* BuildTree(IStorageDev* device, const PartitionEntry* chosen,
                           const std::vector<PartitionEntry>& diskEntries, const ScanProgress& progress,
                           ScanReport* report) {
  // The search budget is reset from the device size in bytes before any engine runs.
  qm::GetSearchBudget().Reset(qm::SearchBudget::AllowanceFor(device->GetSectorCount() * kSectorSize));
  EngineList engines;
  CreateScanEngines(engines);
  CRawFileSet carved;
  SetIterator carvedFiles(&carved);
  std::vector<IFileSystemSearchController*> engineList;
  for (auto& e : engines) {
    e->SetRawFileSet(&carvedFiles);
    engineList.push_back(e.get());
  }

  std::vector<CSearchedPartitionInfo*> found;
  SweepDamage damage;
  RunCombinedScan(device, engineList, found, progress.scan, &damage);
  // Found partitions are owned here until the trees are built.
  std::vector<std::unique_ptr<CSearchedPartitionInfo>> owned(found.begin(), found.end());
  if (!damage.unreadable.Empty()) {
    const SectorRanges::Range& r = damage.unreadable.Ranges().front();
    LogA(LOG_WARNING, "scan: %llu unreadable sectors in %zu ranges, the first at sector %llu",
         static_cast<unsigned long long>(damage.unreadable.SectorCount()), damage.unreadable.Ranges().size(),
         static_cast<unsigned long long>(r.first));
  }
  // damage.unreadable is moved out here, which is why MarkKnownDamage below reads the report's
  // copy whenever there is a report.
  if (report) report->unreadable = std::move(damage.unreadable);
  if (report) report->stoppedAt = damage.stoppedAt;
  // Out of memory is checked before cancellation; either way nothing is built.
  if (damage.outOfMemory) {
    if (report) report->outOfMemory = true;
    return nullptr;
  }
  if (progress.scan && progress.scan->IsCancelled() && !progress.buildAfterCancelledScan) {
    if (report) report->cancelled = true;
    return nullptr;
  }

  std::unique_ptr<CFileSystemNode> root(CreateRootNode());
  if (!root) {
    LogA(LOG_ERROR, "BuildRootFileNode() == null");
    return nullptr;
  }

  std::vector<CSearchedPartitionInfo*> rebuild = ChoosePartitions(found, device, chosen, diskEntries);
  const std::vector<CSearchedPartitionInfo*> lost = qm::ChooseLostVolumes(found, device, chosen, diskEntries, rebuild);
  Report(report, found, rebuild, lost);
  // Lost volumes come after the chosen ones, so their build indexes follow on from them.
  rebuild.insert(rebuild.end(), lost.begin(), lost.end());
  for (size_t index = 0; index < rebuild.size(); ++index) {
    CSearchedPartitionInfo* partition = rebuild[index];
    auto engine = std::find_if(engines.begin(), engines.end(),
                               [&](const auto& e) { return e->SupportsFileSystem(partition->fileSystemType); });
    CFileNode* subtree = nullptr;
    if (engine != engines.end()) {
      subtree = (*engine)->BuildDirectoryTree(partition, device, static_cast<int>(index), nullptr, nullptr,
                                              progress.build);
    }
    // Read right after the build, yet the subtree still gets its copies, its label and its place
    // under root before the null return.
    const bool cancelled = BuildCancelled(progress);
    if (subtree && subtree->GetFileSystemType() == FS_FAT32) AddAlternativeCopies(subtree, *partition, carved);
    if (subtree && subtree->IsFileSystemRoot() && std::find(lost.begin(), lost.end(), partition) != lost.end())
      static_cast<CFileSystemNode*>(subtree)->SetLabel(LostVolumeLabel(*partition));
    if (subtree) root->AppendChild(subtree);
    if (cancelled) {
      if (report) report->cancelled = true;
      return nullptr;
    }
  }

  if (rebuild.empty()) {
    // Only reached when no partition was chosen or lost.
    CFileSystemNode* raw = BuildRawFolder(device, &carvedFiles, nullptr, progress.build, true);
    if (BuildCancelled(progress)) {
      delete raw;
      if (report) report->cancelled = true;
      return nullptr;
    }
    if (raw) root->AddChild(raw);
  }

  // Copies are dropped and damage marked before the statistics are recomputed and zero-size files
  // pruned.
  const uint64_t copies = qm::DropCarvedCopies(root.get());
  if (report) report->carvedCopies = copies;
  qm::MarkKnownDamage(root.get(), report ? report->unreadable : damage.unreadable);
  root->RecomputeStatistics();
  PruneZeroSizeFiles(root.get());
  return root.release();
}

}  // namespace

CFileSystemNode* BuildRootFileNode(IStorageDev* device, const PartitionEntry* chosen,
                                   const std::vector<PartitionEntry>& diskEntries, const ScanProgress& progress,
                                   ScanReport* report) {
  try {
    return BuildTree(device, chosen, diskEntries, progress, report);
  } catch (const std::bad_alloc&) {
    LogA(LOG_ERROR, "BuildRootFileNode: out of memory");
    if (report) report->outOfMemory = true;
    return nullptr;
  }
}
