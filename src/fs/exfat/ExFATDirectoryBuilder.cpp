#include "fs/exfat/ExFATDirectoryBuilder.h"

#include <algorithm>
#include <atomic>

#include "app/StringTable.h"
#include "app/TextIds.h"
#include "fs/ClusterUseBitMap.h"
#include "fs/IDIRBuildCallback.h"
#include "fs/FileNode.h"
#include "fs/exfat/ExFATFileProperties.h"
#include "fs/exfat/ExFATSearchedPartitionInfo.h"
#include "fs/exfat/ExfatDirectorySector.h"
#include "fs/exfat/ExfatFatTable.h"
#include "fs/exfat/ExfatFileEntry.h"
#include "fs/exfat/ExfatTime.h"
#include "fs/exfat/ExfatUpcaseTable.h"
#include "fs/fat/FATDirEntry.h"
#include "raw/FileTypeTable.h"
#include "fs/SearchBudget.h"
#include "raw/RawFolderBuilder.h"
#include "storage/IStorageDev.h"

namespace qm::exfat {

namespace {

constexpr uint16_t kReconstructedFolderState = STATE_DELETED | STATE_LOST | STATE_RECONSTRUCTED;  // 0x29
constexpr uint16_t kLostFolderState = STATE_DELETED | STATE_LOST;                                 // 0x09
// Read-only, hidden, system, directory and archive: the bits exFAT shares
// with FAT.
constexpr uint16_t kKeptAttributes = 0x37;
// No exFAT directory may exceed 256 MiB.
constexpr uint64_t kMaxDirectoryBytes = 256ull * 1024 * 1024;
constexpr uint64_t kMaxReadSectors = 128;

// Numbers the folders known only from the disk, for the whole process: a
// second scan continues where the first stopped.
std::atomic<int> gNextFolderNumber{0};

CExFATFileProperties* Record(const CFileNode* node) {
  return node ? static_cast<CExFATFileProperties*>(node->GetRecord()) : nullptr;
}

bool IsAncestorOrSelf(const CFileNode* candidate, const CFileNode* node) {
  for (const CFileNode* n = node; n; n = n->GetParent()) {
    if (n == candidate) return true;
  }
  return false;
}

// Which of two entries of the same folder cluster stays: a live one before
// a deleted one, of two deleted ones the later; a made-up folder always
// gives way.
bool NewRecordWins(const IFileProperties& existing, const IFileProperties& incoming) {
  if (existing.GetState() & STATE_LOST) return true;
  if (!(existing.GetState() & STATE_DELETED)) return false;
  if (!(incoming.GetState() & STATE_DELETED)) return true;
  return incoming.GetModificationTime() > existing.GetModificationTime();
}

std::wstring ExtensionOf(const std::wstring& name) {
  const size_t dot = name.rfind(L'.');
  return dot == std::wstring::npos ? std::wstring() : name.substr(dot + 1);
}

}  // namespace

CExFATDirectoryBuilder::CExFATDirectoryBuilder(IStorageDev* device, const CExFATSearchedPartitionInfo& partition,
                                               int partitionIndex,
                                               const std::map<uint64_t, ExfatDirectoryEvidence>& directories,
                                               IIterator<CRawFileInfo*>* carvedFiles,
                                               const std::vector<int>* keepTypes, const std::vector<int>* dropTypes,
                                               IDIRBuildCallback* callback)
    : device_(device),
      partition_(partition),
      partitionIndex_(partitionIndex),
      evidence_(directories),
      carvedFiles_(carvedFiles),
      keepTypes_(keepTypes),
      dropTypes_(dropTypes),
      callback_(callback),
      unitBase_(partition.unitBaseSector),
      sectorsPerCluster_(partition.sectorsPerCluster),
      clusterBytes_(uint64_t{partition.sectorsPerCluster} * kSectorSize),
      clusterCount_(partition.clusterCount) {}

CExFATDirectoryBuilder::~CExFATDirectoryBuilder() = default;

std::wstring CExFATDirectoryBuilder::Text(int id) const { return callback_ ? callback_->LoadText(id) : LoadText(id); }

bool CExFATDirectoryBuilder::Cancelled() {
  if (!cancelled_ && callback_ && callback_->Poll() == -1) cancelled_ = true;
  return cancelled_;
}

void CExFATDirectoryBuilder::Advance(uint64_t n) {
  if (callback_ && callback_->Advance(n) == -1) cancelled_ = true;
}

CFileSystemNode* CExFATDirectoryBuilder::Build() {
  if (sectorsPerCluster_ == 0 || clusterCount_ == 0) return nullptr;
  if (callback_) callback_->BeginStage(Text(qm::text::kReadingExFATPartitionParameters), 100);
  if (partition_.fatSector != 0 && partition_.fatSectors != 0)
    fat_ = std::make_unique<ExfatFatTable>(device_, partition_.fatSector, partition_.fatSectors);
  const uint64_t heapEnd = unitBase_ + clusterCount_ * sectorsPerCluster_;
  for (auto it = evidence_.lower_bound(unitBase_); it != evidence_.end() && it->first < heapEnd; ++it) {
    const uint32_t cluster = static_cast<uint32_t>((it->first - unitBase_) / sectorsPerCluster_ + 2);
    if (directoryClusters_.empty() || directoryClusters_.back() != cluster) directoryClusters_.push_back(cluster);
    for (uint32_t folder : it->second.folderClusters) referenced_.insert(folder);
  }
  used_ = std::make_unique<CClusterUseBitMap>(unitBase_, clusterCount_, sectorsPerCluster_);
  held_ = std::make_unique<CClusterUseBitMap>(unitBase_, clusterCount_, sectorsPerCluster_);
  Advance(40);

  BuildTree();
  if (!cancelled_) BuildDeferredExtents();
  if (!cancelled_) {
    if (CFileSystemNode* raw = BuildRawFolder(device_, carvedFiles_, used_.get(), callback_, false))
      root_->AddChild(raw);
    if (!Cancelled()) CleanUp();
  }
  if (Cancelled()) {
    root_.reset();
    return nullptr;
  }
  return root_.release();
}

CFileNode* CExFATDirectoryBuilder::NewFolder(const std::wstring& name, uint16_t state, uint32_t firstCluster) const {
  auto record = std::make_unique<CExFATFileProperties>();
  record->SetName(name);
  record->SetAttributes(ATTR_DIRECTORY);
  record->SetState(state);
  record->SetFirstCluster(firstCluster);
  record->SetParentCluster(kNoExfatCluster);
  return new CFileNode(std::move(record));
}

CFileNode* CExFATDirectoryBuilder::LostFolder() {
  if (!lost_) {
    lost_ = NewFolder(Text(qm::text::kLOSTDIR), kLostFolderState, kNoExfatCluster);
    root_->AddChild(lost_);
  }
  return lost_;
}

void CExFATDirectoryBuilder::BuildTree() {
  auto record = std::make_unique<CExFATFileProperties>();
  record->SetName(std::to_wstring(partitionIndex_ + 1) + L" " + FileSystemName(FS_EXFAT));
  record->SetAttributes(ATTR_DIRECTORY);
  record->SetFirstCluster(partition_.rootCluster);
  root_ = std::make_unique<CFileSystemNode>(std::move(record));
  root_->SetLocation(unitBase_, static_cast<int>(sectorsPerCluster_));
  root_->SetFileSystemType(FS_EXFAT);
  root_->SetLabel(partition_.volumeLabel);

  if (callback_) callback_->BeginStage(Text(qm::text::kBuildingFilesToDirectory), directoryClusters_.size());
  if (InVolume(partition_.rootCluster)) {
    folderMap_[partition_.rootCluster] = root_.get();
    ReadRoot();
  }
  ReadPendingFolders();
  // What nothing reached: first the directories no entry names (the tops
  // of lost trees, whose subfolders their entries then reach), then what
  // is left, such as folders whose naming entry did not pass its tests.
  ReadOrphans(true);
  ReadOrphans(false);
  if (callback_) callback_->EndStage();
}

bool CExFATDirectoryBuilder::InVolume(uint32_t cluster) const { return cluster >= 2 && cluster - 2 < clusterCount_; }

bool CExFATDirectoryBuilder::IsDirectoryCluster(uint32_t cluster) const {
  return std::binary_search(directoryClusters_.begin(), directoryClusters_.end(), cluster);
}

bool CExFATDirectoryBuilder::IsAllocated(uint32_t cluster) const {
  const uint64_t index = uint64_t{cluster} - 2;
  // Without the volume's bitmap, only the live files found so far are
  // known to hold clusters.
  if (bitmap_.empty()) return used_->IsMarked(index);
  return index / 8 < bitmap_.size() && (bitmap_[index / 8] >> (index % 8)) & 1;
}

std::vector<uint32_t> CExFATDirectoryBuilder::ChainClusters(uint32_t first, uint64_t maxClusters, bool noFatChain,
                                                            bool onlyDirectories) {
  std::vector<uint32_t> clusters;
  std::unordered_set<uint32_t> seen;  // a chain that loops ends where it would repeat
  uint32_t cluster = first;
  while (clusters.size() < maxClusters && InVolume(cluster) && !read_.count(cluster) && seen.insert(cluster).second) {
    if (onlyDirectories && !IsDirectoryCluster(cluster)) break;
    clusters.push_back(cluster);
    uint32_t next = 0;
    if (noFatChain || !fat_) {
      next = cluster + 1;
    } else if (!fat_->Next(cluster, &next) || EndsExfatChain(next) || next < 2) {
      break;
    }
    cluster = next;
  }
  return clusters;
}

bool CExFATDirectoryBuilder::ReadClusterList(const std::vector<uint32_t>& clusters, std::vector<uint8_t>* out) {
  out->assign(clusters.size() * clusterBytes_, 0);
  bool any = false;
  // Consecutive clusters in one read of at most 128 sectors; a part that
  // cannot be read stays zeros.
  for (size_t i = 0; i < clusters.size();) {
    size_t n = 1;
    while (i + n < clusters.size() && clusters[i + n] == clusters[i] + n &&
           (n + 1) * sectorsPerCluster_ <= kMaxReadSectors)
      ++n;
    const uint64_t sector = unitBase_ + uint64_t{clusters[i] - 2} * sectorsPerCluster_;
    if (device_->ReadSectors(out->data() + i * clusterBytes_, sector, n * sectorsPerCluster_)) any = true;
    i += n;
  }
  return any;
}

bool CExFATDirectoryBuilder::ReadData(uint32_t first, uint64_t length, std::vector<uint8_t>* out) {
  const uint64_t clusters = (length + clusterBytes_ - 1) / clusterBytes_;
  std::vector<uint32_t> list = ChainClusters(first, clusters, false, false);
  // Without a usable chain the clusters are taken to follow each other.
  if (list.size() < clusters) list = ChainClusters(first, clusters, true, false);
  if (list.size() < clusters || !ReadClusterList(list, out)) return false;
  out->resize(length);
  return true;
}

void CExFATDirectoryBuilder::ReadRoot() {
  const std::vector<uint32_t> clusters =
      ChainClusters(partition_.rootCluster, kMaxDirectoryBytes / clusterBytes_ + 1, false, !fat_);
  if (clusters.empty()) return;
  std::vector<uint8_t> bytes;
  const bool readable = ReadClusterList(clusters, &bytes);
  for (uint32_t c : clusters) read_.insert(c);
  Advance(clusters.size());
  if (!readable) return;
  const ByteSpan span(bytes.data(), bytes.size());
  LoadRootStructures(span);
  ParseDirectory(span, root_.get());
}

void CExFATDirectoryBuilder::LoadRootStructures(ByteSpan bytes) {
  bool haveBitmap = false;
  bool haveUpcase = false;
  for (size_t at = 0; bytes.Has(at, kExfatEntrySize); at += kExfatEntrySize) {
    const ByteSpan e = bytes.Slice(at, kExfatEntrySize);
    const uint8_t type = e.U8At(0);
    const uint32_t first = e.Le32At(20);
    const uint64_t length = e.Le64At(24);
    if (type == EXFAT_ENTRY_BITMAP && !haveBitmap) {
      // One bit per cluster; a longer length field is not read.
      haveBitmap = ReadData(first, std::min<uint64_t>(length, (clusterCount_ + 7) / 8), &bitmap_);
      if (!haveBitmap) bitmap_.clear();
    } else if (type == EXFAT_ENTRY_UPCASE && !haveUpcase && length > 0 && length <= 131070 && length % 2 == 0) {
      std::vector<uint8_t> table;
      haveUpcase = ReadData(first, length, &table);
      if (haveUpcase)
        upcase_ =
            std::make_unique<ExfatUpcaseTable>(ExfatUpcaseTable::FromVolume(ByteSpan(table.data(), table.size())));
    } else if (type == EXFAT_ENTRY_LABEL) {
      std::wstring label;
      if (ReadExfatLabel(e, &label)) root_->SetLabel(label);
    }
  }
}

void CExFATDirectoryBuilder::ReadPendingFolders() {
  while (!pending_.empty() && !Cancelled()) {
    const PendingFolder folder = pending_.front();
    pending_.pop_front();
    ReadFolder(folder);
  }
  pending_.clear();
}

void CExFATDirectoryBuilder::ReadFolder(const PendingFolder& folder) {
  // Only where the sweep saw directory content: elsewhere a folder's
  // clusters were never written or have been written over since.
  if (!IsDirectoryCluster(folder.firstCluster) || read_.count(folder.firstCluster)) return;
  const bool deleted = Record(folder.node)->GetState() & STATE_DELETED;
  const uint64_t length = std::min(std::max<uint64_t>(folder.dataLength, 1), kMaxDirectoryBytes);
  // The clusters of a deleted folder are free, its FAT entries maybe
  // cleared: it is read as far as directory content goes on.
  const uint64_t count = (length + clusterBytes_ - 1) / clusterBytes_;
  const std::vector<uint32_t> clusters =
      ChainClusters(folder.firstCluster, count, folder.noFatChain || deleted, deleted || !fat_);
  std::vector<uint8_t> bytes;
  const bool readable = ReadClusterList(clusters, &bytes);
  for (uint32_t c : clusters) read_.insert(c);
  Advance(clusters.size());
  if (readable) ParseDirectory(ByteSpan(bytes.data(), bytes.size()), folder.node);
}

void CExFATDirectoryBuilder::ReadOrphans(bool skipReferenced) {
  for (size_t i = 0; i < directoryClusters_.size() && !Cancelled(); ++i) {
    const uint32_t first = directoryClusters_[i];
    if (read_.count(first) || (skipReferenced && referenced_.count(first))) continue;
    // A directory of several clusters goes on in the next ones that hold
    // directory content and that no entry names as a folder of its own.
    std::vector<uint32_t> clusters{first};
    for (size_t j = i + 1; j < directoryClusters_.size(); ++j) {
      const uint32_t c = directoryClusters_[j];
      if (c != clusters.back() + 1 || read_.count(c) || referenced_.count(c) ||
          clusters.size() * clusterBytes_ >= kMaxDirectoryBytes)
        break;
      clusters.push_back(c);
    }
    CFileNode* folder = NewFolder(L"DIR" + std::to_wstring(gNextFolderNumber++), kReconstructedFolderState, first);
    LostFolder()->AddChild(folder);
    folderMap_[first] = folder;
    std::vector<uint8_t> bytes;
    const bool readable = ReadClusterList(clusters, &bytes);
    for (uint32_t c : clusters) read_.insert(c);
    Advance(clusters.size());
    if (readable) ParseDirectory(ByteSpan(bytes.data(), bytes.size()), folder);
    ReadPendingFolders();
  }
}

void CExFATDirectoryBuilder::ParseDirectory(ByteSpan bytes, CFileNode* folder) {
  // Entries after an end-of-directory mark are looked at too: each set
  // proves itself by its checksum.
  for (size_t offset = 0; bytes.Has(offset, kExfatEntrySize);) {
    const uint8_t type = bytes.U8At(offset);
    if ((type | kExfatInUse) == EXFAT_ENTRY_FILE) {
      ExfatFileEntry entry;
      if (const size_t length = ReadExfatFileEntry(bytes, offset, &entry)) {
        AddEntry(entry, folder);
        offset += length;
        continue;
      }
    }
    offset += kExfatEntrySize;
  }
}

void CExFATDirectoryBuilder::AddEntry(const ExfatFileEntry& entry, CFileNode* folder) {
  // A set whose name does not hash to its NameHash under this volume's
  // up-case table is not one of its files.
  if (upcase_ && upcase_->NameHash(entry.name) != entry.nameHash) return;
  const CExFATFileProperties* folderRecord = Record(folder);
  auto record = std::make_unique<CExFATFileProperties>();
  record->SetName(WideFromUtf16(entry.name));
  record->SetAttributes(entry.attributes & kKeptAttributes);
  record->SetCreationTime(FileTimeFromExfat(entry.created));
  record->SetModificationTime(FileTimeFromExfat(entry.modified));
  record->SetAccessTime(FileTimeFromExfat(entry.accessed));
  record->SetState(entry.deleted || (folderRecord->GetState() & STATE_DELETED) ? STATE_DELETED : 0);
  record->SetFirstCluster(entry.AllocationPossible() ? entry.firstCluster : 0);
  record->SetParentCluster(folderRecord->GetFirstCluster());
  if (entry.IsDirectory()) {
    AddFolderEntry(std::move(record), entry, folder);
    return;
  }
  if (!KeepFileType(record->GetName())) return;
  record->SetSize(entry.dataLength);
  BuildExtents(record.get(), entry);
  folder->AddChild(new CFileNode(std::move(record)));
}

void CExFATDirectoryBuilder::AddFolderEntry(std::unique_ptr<CExFATFileProperties> record, const ExfatFileEntry& entry,
                                            CFileNode* folder) {
  const uint32_t cluster = record->GetFirstCluster();
  if (!InVolume(cluster)) {
    // An empty folder: it owns no cluster.
    folder->AddChild(new CFileNode(std::move(record)));
    return;
  }
  const auto it = folderMap_.find(cluster);
  if (it == folderMap_.end()) {
    CFileNode* node = new CFileNode(std::move(record));
    folderMap_[cluster] = node;
    folder->AddChild(node);
    pending_.push_back(PendingFolder{node, cluster, entry.dataLength, entry.NoFatChain()});
    return;
  }
  CFileNode* existing = it->second;
  // A folder never goes below itself, whatever the entries claim.
  if (existing == root_.get() || IsAncestorOrSelf(existing, folder) || !NewRecordWins(*existing->GetRecord(), *record))
    return;
  // The node keeps what was read into it and takes the name, times and
  // place of the entry that wins.
  if (CFileNode* parent = existing->GetParent()) parent->RemoveChild(existing);
  existing->SetRecord(std::move(record));
  folder->AddChild(existing);
}

bool CExFATDirectoryBuilder::KeepFileType(const std::wstring& name) const {
  if (!keepTypes_ && !dropTypes_) return true;
  const int type = GetFileTypeTable().CodeFromExtension(ExtensionOf(name));
  if (keepTypes_ && std::find(keepTypes_->begin(), keepTypes_->end(), type) == keepTypes_->end()) return false;
  if (dropTypes_ && std::find(dropTypes_->begin(), dropTypes_->end(), type) != dropTypes_->end()) return false;
  return true;
}

bool CExFATDirectoryBuilder::LiveRuns(const ExfatFileEntry& entry, uint64_t needed, IDataRunList* runs) {
  const uint64_t first = entry.firstCluster;
  if (entry.NoFatChain() || !fat_) {
    if (first - 2 + needed > clusterCount_) return false;
    runs->AddRun(first - 2, needed);
    return true;
  }
  uint64_t gathered = 0;
  uint64_t current = first;
  for (uint64_t steps = 0; gathered < needed; ++steps) {
    // A chain longer than the volume is a loop.
    if (steps > clusterCount_ || !InVolume(static_cast<uint32_t>(current))) return false;
    runs->AddRun(current - 2, 1);
    ++gathered;
    if (gathered == needed) break;
    uint32_t next = 0;
    if (!fat_->Next(static_cast<uint32_t>(current), &next) || next < 2 || EndsExfatChain(next)) {
      // The chain ends early or the table is unreadable there: the rest is
      // taken to follow on.
      if (current - 2 + 1 + (needed - gathered) > clusterCount_) return false;
      runs->AddRun(current - 1, needed - gathered);
      return true;
    }
    current = next;
  }
  return true;
}

bool CExFATDirectoryBuilder::IsTaken(uint32_t cluster, const DeferredFile& file) const {
  if (IsAllocated(cluster) || used_->IsMarked(uint64_t{cluster} - 2)) return true;
  // A file that marked its own clusters as held does not count them.
  const bool own = file.holds && cluster >= file.firstCluster && cluster - file.firstCluster < file.needed;
  return !own && held_->IsMarked(uint64_t{cluster} - 2);
}

bool CExFATDirectoryBuilder::FreeChainRuns(const DeferredFile& file, IDataRunList* runs) {
  // Some systems leave the FAT entries of a deleted file: a chain of free
  // clusters of exactly the file's length that ends there is its own.
  uint32_t current = file.firstCluster;
  for (uint64_t i = 0; i < file.needed; ++i) {
    if (!InVolume(current) || IsTaken(current, file)) return false;
    uint32_t next = 0;
    if (!fat_->Next(current, &next)) return false;
    if (i + 1 == file.needed) {
      if (next != kExfatEndOfChain) return false;
    } else if (!InVolume(next)) {
      return false;
    }
    runs->AddRun(current - 2, 1);
    current = next;
  }
  return true;
}

void CExFATDirectoryBuilder::BuildExtents(CExFATFileProperties* record, const ExfatFileEntry& entry) {
  const uint64_t size = entry.dataLength;
  if (!entry.AllocationPossible() || !InVolume(entry.firstCluster) || size == 0) return;
  const uint64_t needed = (size + clusterBytes_ - 1) / clusterBytes_;
  // Entries still in use in folders that are gone (the old folders of a
  // formatted card) say which clusters their files held; deleted files
  // wait until every such entry is known.
  const bool holds = !entry.deleted && entry.NoFatChain();
  const DeferredFile file{record, entry.firstCluster, needed, entry.validDataLength, entry.NoFatChain(), holds};
  if (record->GetState() & STATE_DELETED) {
    if (holds) held_->MarkClusters(file.firstCluster - 2, std::min(needed, clusterCount_ - (file.firstCluster - 2)));
    deferred_.push_back(file);
    return;
  }
  auto runs = std::make_unique<CExFATDataRunList>();
  if (!LiveRuns(entry, needed, runs.get())) return;
  for (const DataRun& run : runs->Runs()) used_->MarkClusters(run.start, run.count);
  SetRuns(file, std::move(runs));
}

void CExFATDirectoryBuilder::BuildDeferredExtents() {
  SearchBudget& budget = GetSearchBudget();
  for (const DeferredFile& file : deferred_) {
    if (budget.Stopped() || Cancelled()) return;
    auto runs = std::make_unique<CExFATDataRunList>();
    uint64_t taken = 0;
    uint16_t state = file.record->GetState();
    if (file.noFatChain) {
      // The file lay in consecutive clusters (cameras write them so): it
      // goes on from its first cluster as long as no other file holds the
      // clusters, and is cut short where one does or the volume ends.
      for (uint64_t c = file.firstCluster; taken < file.needed && c - 2 < clusterCount_; ++c, ++taken) {
        if (IsTaken(static_cast<uint32_t>(c), file)) break;
      }
      if (taken > 0) runs->AddRun(uint64_t{file.firstCluster} - 2, taken);
    } else if (fat_ && FreeChainRuns(file, runs.get())) {
      taken = file.needed;
    } else {
      // The file lay in pieces and its chain is gone: written into the
      // free clusters of its time, it goes on in the clusters after its
      // first one that no other file holds.
      // The clusters passed over are spent from the scan's budget; past it
      // the file keeps what it gathered.
      runs = std::make_unique<CExFATDataRunList>();
      if (budget.Exhausted()) {
        state |= STATE_SEARCH_BUDGET;
      } else if (!IsTaken(file.firstCluster, file)) {
        uint64_t passed = 0;
        for (uint64_t c = file.firstCluster; taken < file.needed && c - 2 < clusterCount_; ++c) {
          if (IsTaken(static_cast<uint32_t>(c), file)) {
            ++passed;
            continue;
          }
          runs->AddRun(c - 2, 1);
          ++taken;
        }
        budget.Spend(passed);
      }
      if (runs->RunCount() > 1) state |= STATE_REASSEMBLED;
    }
    if (taken < file.needed) state |= STATE_DAMAGED;
    file.record->SetState(state);
    SetRuns(file, std::move(runs));
  }
  deferred_.clear();
}

void CExFATDirectoryBuilder::SetRuns(const DeferredFile& file, std::unique_ptr<IDataRunList> runs) {
  if (runs->RunCount() == 0) return;
  // Past the valid data length a file reads as zeros, whatever its
  // clusters hold.
  const uint64_t valid = (file.validDataLength + clusterBytes_ - 1) / clusterBytes_;
  if (valid < file.needed) {
    auto cut = std::make_unique<CExFATDataRunList>();
    uint64_t left = valid;
    uint64_t total = 0;
    for (const DataRun& run : runs->Runs()) {
      total += run.count;
      const uint64_t n = std::min(run.count, left);
      if (n > 0) cut->AddRun(run.start, n);
      left -= n;
    }
    if (total >= file.needed) cut->AddRun(kSparseRunStart, file.needed - valid);
    runs = std::move(cut);
  }
  file.record->SetDataRunList(std::move(runs));
}

void CExFATDirectoryBuilder::CleanUp() {
  // Deleted folders left empty (an unused "LOST DIR", deleted folders
  // whose content was not found) go.
  std::deque<CFileNode*> queue{root_.get()};
  while (!queue.empty()) {
    CFileNode* folder = queue.front();
    queue.pop_front();
    for (CFileNode* c = folder->GetFirstChild(); c;) {
      CFileNode* next = c->GetNextSibling();
      if (c->IsFolder() && (c->GetRecord()->GetState() & STATE_DELETED) && !c->GetFirstChild()) {
        if (c == lost_) lost_ = nullptr;
        folder->RemoveChild(c);
        delete c;
      } else if (c->IsFolder()) {
        queue.push_back(c);
      }
      c = next;
    }
  }
  folderMap_.clear();
}

}  // namespace qm::exfat
