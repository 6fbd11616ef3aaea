/*
 * Rebuilds the folder tree of one found FAT volume from its root directory, the FAT tables and the
 * folder content the scan saw on the disk. Build reads the tables and locates the root. BuildTree
 * then reads the root and every folder head, hangs parentless folders by their ".." cluster, reads
 * leftover folder fragments and matches deleted entries with found folders. After that, names are
 * restored, extents are planned, carved files are added and CleanUp prunes the tree. folderMap_
 * (cluster to node) and readClusters_ (clusters already read as directory content) are shared by
 * all these steps; folderMap_ must be cleared before CleanUp deletes nodes, and cancelled_ latches
 * once set.
 */
#include "fs/fat/FATDirectoryBuilder.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <string>

#include "app/Log.h"
#include "app/StringTable.h"
#include "app/TextIds.h"
#include "fs/ClusterUseBitMap.h"
#include "fs/IDIRBuildCallback.h"
#include "fs/FileNode.h"
#include "fs/SearchedPartitionInfo.h"
#include "fs/fat/FATCandidates.h"
#include "fs/fat/FATDirEntry.h"
#include "fs/fat/FATExtentPlanner.h"
#include "fs/fat/FATFileProperties.h"
#include "fs/fat/FATFileRecord.h"
#include "fs/fat/FATNameRestore.h"
#include "fs/fat/FATTable.h"
#include "fs/fat/TwoFATTable.h"
#include "raw/FileTypeTable.h"
#include "raw/RawFolderBuilder.h"
#include "storage/IStorageDev.h"

namespace {

// Folders found only on the disk carry this state. Because it includes STATE_DELETED, CleanUp
// drops any such folder that is left empty.
constexpr uint8_t kReconstructedFolderState = STATE_DELETED | STATE_LOST | STATE_RECONSTRUCTED;  // 0x29
constexpr uint8_t kLostFolderState = STATE_DELETED | STATE_LOST;                                 // 0x09
// Limits how much one read in ReadFolderChain takes at once.
constexpr uint32_t kMaxRunSectors = 128;
// Leftover long-name bytes longer than this are dropped rather than carried into the next run.
constexpr size_t kMaxCarriedBytes = 1024;

// Numbers the folders known only from the disk, for the whole process: a
// second scan continues where the first stopped.
std::atomic<int> gNextFolderNumber{0};

// Assumes every node's record is a CFATFileProperties. A null node gives null.
CFATFileProperties* FatRecord(const CFileNode* node) {
  return node ? static_cast<CFATFileProperties*>(node->GetRecord()) : nullptr;
}

// Walks from node up through its parents. The result is true when candidate is node itself or one
// of its ancestors. Hanging candidate below node would then form a cycle.
bool IsAncestorOrSelf(const CFileNode* candidate, const CFileNode* node) {
  for (const CFileNode* n = node; n; n = n->GetParent()) {
    if (n == candidate) return true;
  }
  return false;
}

// Moves every child of `from` under `to`, keeping their order.
void MoveChildren(CFileNode* from, CFileNode* to) {
  // The children are collected first because RemoveChild changes the sibling links the walk
  // follows.
  std::vector<CFileNode*> children;
  for (CFileNode* c = from->GetFirstChild(); c; c = c->GetNextSibling()) children.push_back(c);
  for (CFileNode* c : children) from->RemoveChild(c);
  for (auto it = children.rbegin(); it != children.rend(); ++it) to->AddChild(*it);
}

// Which of two records of the same folder cluster stays: the existing one
// (false) or the new one (true).
bool NewRecordWins(const IFileProperties& existing, const IFileProperties& incoming) {
  // If the existing record is lost, the incoming one wins unless it is lost too. A live existing
  // record always stays, and a live incoming one beats a deleted one. When both are deleted, a
  // lost incoming record loses; otherwise the newer modification time wins, and a tie keeps the
  // existing record.
  const bool existingLost = existing.GetState() & STATE_LOST;
  const bool incomingLost = incoming.GetState() & STATE_LOST;
  if (existingLost) return !incomingLost;
  if (!(existing.GetState() & STATE_DELETED)) return false;
  if (!(incoming.GetState() & STATE_DELETED)) return true;
  if (incomingLost) return false;
  return incoming.GetModificationTime() > existing.GetModificationTime();
}

// What a folder lists is deleted when its own entry is or the folder is.
// Called when a folder known only from the disk (deleted by definition)
// turns out to be listed by its parent: its content takes that state.
void InheritDeletedState(CFileNode* folder) {
  std::vector<CFileNode*> stack{folder};
  while (!stack.empty()) {
    CFileNode* f = stack.back();
    stack.pop_back();
    // A folder is pushed only after its own state was rewritten, so its children read the updated
    // value.
    const bool deleted = f->GetRecord()->GetState() & STATE_DELETED;
    for (CFileNode* c = f->GetFirstChild(); c; c = c->GetNextSibling()) {
      CFATFileProperties* r = FatRecord(c);
      // Lost children keep their own state; they are not entries of this folder.
      if (r->GetState() & STATE_LOST) continue;
      uint16_t state = r->GetState() & ~STATE_DELETED;
      if (deleted || r->IsEntryDeleted()) state |= STATE_DELETED;
      r->SetState(state);
      if (c->IsFolder()) stack.push_back(c);
    }
  }
}

// Every folder of the tree, breadth first.
std::vector<CFileNode*> FoldersBreadthFirst(CFileNode* root) {
  // An index is used instead of an iterator because push_back can reallocate the vector while it
  // is being walked.
  std::vector<CFileNode*> folders{root};
  for (size_t i = 0; i < folders.size(); ++i) {
    for (CFileNode* c = folders[i]->GetFirstChild(); c; c = c->GetNextSibling()) {
      if (c->IsFolder()) folders.push_back(c);
    }
  }
  return folders;
}

// "a.b.jpg" gives "jpg". A name without a dot, or one ending in a dot, gives an empty string.
std::wstring ExtensionOf(const std::wstring& name) {
  const size_t dot = name.rfind(L'.');
  return dot == std::wstring::npos ? std::wstring() : name.substr(dot + 1);
}

}  // namespace

CFATDirectoryBuilder::CFATDirectoryBuilder(IStorageDev* device, const CFATSearchedPartitionInfo& partition,
                                           int partitionIndex, const std::map<uint64_t, FolderEvidence>& folders,
                                           IIterator<CRawFileInfo*>* carvedFiles, const std::vector<int>* keepTypes,
                                           const std::vector<int>* dropTypes, IDIRBuildCallback* callback)
    : device_(device),
      partition_(partition),
      partitionIndex_(partitionIndex),
      evidence_(folders),
      carvedFiles_(carvedFiles),
      keepTypes_(keepTypes),
      dropTypes_(dropTypes),
      callback_(callback),
      type_(partition.fileSystemType),
      bootSector_(partition.bootSector),
      sectorsPerCluster_(partition.sectorsPerCluster),
      bootKnown_((partition.evidenceFlags & kFatBootEvidence) != 0),
      unitBase_(partition.unitBaseSector),
      sectorCount_(partition.sectorCount) {
  const uint64_t end = bootSector_ + sectorCount_;
  // Counts the clusters the device actually holds. For example, boot 0, 1000 sectors, unitBase 200
  // and 8 sectors per cluster give 100. Zero sectors per cluster or a data area beyond the end
  // gives 0.
  clusterCount_ = sectorsPerCluster_ && end > unitBase_ ? (end - unitBase_) / sectorsPerCluster_ : 0;
  // The volume claims more sectors than were found on the device.
  cutByDevice_ = partition.declaredSectors > partition.sectorCount;
}

CFATDirectoryBuilder::~CFATDirectoryBuilder() = default;

// Texts come from the callback when there is one, otherwise from the global string table.
std::wstring CFATDirectoryBuilder::Text(int id) const { return callback_ ? callback_->LoadText(id) : LoadText(id); }

bool CFATDirectoryBuilder::Cancelled() {
  // A Poll result of -1 latches the cancellation. Later calls return true without polling again.
  if (!cancelled_ && callback_ && callback_->Poll() == -1) cancelled_ = true;
  return cancelled_;
}

void CFATDirectoryBuilder::Advance(uint64_t n) {
  if (callback_ && callback_->Advance(n) == -1) cancelled_ = true;
}

CFileSystemNode* CFATDirectoryBuilder::Build() {
  // Zero geometry leaves nothing to read, and it would divide by zero in the cluster arithmetic
  // later.
  if (sectorsPerCluster_ == 0 || clusterCount_ == 0) return nullptr;
  if (callback_) callback_->BeginStage(Text(qm::text::kReadingFATPartitionParameters), 100);
  const uint64_t firstFat = bootSector_ + partition_.reservedSectors;
  // The evidence flags choose which of the two FAT copies the tables may use.
  fat_ = CreateFatTables(device_, firstFat, type_, partition_.sectorsPerFat,
                         partition_.evidenceFlags & FAT_EVIDENCE_USE_FIRST_FAT,
                         partition_.evidenceFlags & FAT_EVIDENCE_USE_SECOND_FAT);
  // Table reading accounts for 55 of the stage's 100 units.
  Advance(55);
  if (bootKnown_) {
    // On FAT32, rootDirectory is the root's first cluster. On FAT12/16 it is the sector count of
    // the fixed root area. That area follows two FATs, so with 1 reserved sector and 9 sectors per
    // FAT the root starts at boot + 19.
    if (type_ == FS_FAT32) {
      rootCluster_ = partition_.rootDirectory;
    } else {
      rootSector_ = firstFat + 2 * uint64_t{partition_.sectorsPerFat};
      rootSectors_ = partition_.rootDirectory;
    }
  }
  // Indexed by cluster - 2, like every cluster array here.
  readClusters_.assign(clusterCount_, false);
  used_ = std::make_unique<CClusterUseBitMap>(unitBase_, clusterCount_, sectorsPerCluster_);

  const bool built = BuildTree();
  if (built && root_) {
    // Names are restored only once every folder has its final place.
    for (CFileNode* folder : FoldersBreadthFirst(root_.get())) qm::fat::RestoreLostFirstCharacters(folder);
    qm::fat::FATVolumeBounds bounds;
    bounds.sectorsPerCluster = sectorsPerCluster_;
    // The planner sees the declared volume size and, separately, the clusters the device really
    // holds, so it can tell extents cut off by the device.
    bounds.sectorCount = cutByDevice_ ? partition_.declaredSectors : sectorCount_;
    const uint64_t volumeEnd = bootSector_ + bounds.sectorCount;
    bounds.dataClusters = volumeEnd > unitBase_ ? (volumeEnd - unitBase_) / sectorsPerCluster_ : 0;
    bounds.cutByDevice = cutByDevice_;
    bounds.deviceClusters = clusterCount_;
    // Without a usable table the planner gets null instead of an empty table.
    qm::fat::CFATExtentPlanner planner(fat_->HasTable() ? fat_.get() : nullptr, bounds, readClusters_, used_.get());
    planner.ReadContentFrom(device_, unitBase_);
    planner.ReportTo(callback_);
    planner.Plan(root_.get());
    if (!Cancelled()) {
      // This runs after Plan, which was given the same used_ map, and only when not cancelled.
      if (CFileSystemNode* raw = BuildRawFolder(device_, carvedFiles_, used_.get(), callback_, false))
        root_->AddChild(raw);
    }
    if (!Cancelled()) CleanUp();
  }
  // The tables are dropped on every path once planning no longer needs them.
  fat_.reset();
  // A cancelled or failed build frees the whole tree, and the caller gets null.
  if (!built || Cancelled()) {
    root_.reset();
    return nullptr;
  }
  return root_.release();
}

// The node is returned unowned, so the caller must attach it to the tree.
CFileNode* CFATDirectoryBuilder::NewFolder(const std::wstring& name, uint8_t state, uint32_t firstCluster,
                                           uint32_t parentCluster) const {
  auto record = std::make_unique<CFATFileProperties>();
  record->SetName(name);
  record->SetAttributes(ATTR_DIRECTORY);
  record->SetState(state);
  record->SetFirstCluster(firstCluster);
  record->SetParentCluster(parentCluster);
  return new CFileNode(std::move(record));
}

// "LOST DIR" is created on first use and carries a deleted state, so CleanUp removes it if nothing
// ends up inside.
CFileNode* CFATDirectoryBuilder::LostFolder() {
  if (!lost_) {
    lost_ = NewFolder(Text(qm::text::kLOSTDIR), kLostFolderState, kNoCluster, kNoCluster);
    root_->AddChild(lost_);
  }
  return lost_;
}

bool CFATDirectoryBuilder::BuildTree() {
  auto record = std::make_unique<CFATFileProperties>();
  // Partition index 0 gives a root named "1 " followed by the file system name.
  record->SetName(std::to_wstring(partitionIndex_ + 1) + L" " + FileSystemName(type_));
  record->SetAttributes(ATTR_DIRECTORY);
  record->SetFirstCluster(0);
  record->SetParentCluster(kNoCluster);
  root_ = std::make_unique<CFileSystemNode>(std::move(record));
  root_->SetLocation(unitBase_, static_cast<int>(sectorsPerCluster_));
  root_->SetFileSystemType(type_);
  // Cluster 0 stands for the root, because ".." of a top-level folder names cluster 0.
  folderMap_[0] = root_.get();

  if (bootKnown_) {
    ReadRootDirectory();
  } else {
    ReadGuessedRootDirectory();
  }

  // Only evidence between the start of the data area and the end of the volume is considered.
  const auto first = evidence_.lower_bound(unitBase_);
  const auto last = evidence_.lower_bound(bootSector_ + sectorCount_);
  if (callback_)
    callback_->BeginStage(Text(qm::text::kBuildingFilesToDirectory), static_cast<uint64_t>(std::distance(first, last)));
  for (auto it = first; it != last && !cancelled_; ++it) {
    Advance(1);
    const FolderEvidence& f = it->second;
    const uint64_t offset = f.sector - unitBase_;
    // Only folder heads that begin exactly on a cluster boundary count. For example, unitBase 200,
    // 8 sectors per cluster and sector 216 give offset 16, which is cluster 4.
    if (!f.IsHead() || offset % sectorsPerCluster_ != 0) continue;
    const uint64_t cluster = offset / sectorsPerCluster_ + 2;
    // The head's "." entry must name the cluster it sits in.
    if (f.selfCluster != cluster) continue;
    // A folder already met through its parent's entry is reused; otherwise a numbered
    // reconstructed folder is made.
    CFileNode*& node = folderMap_[f.selfCluster];
    if (!node) {
      node = NewFolder(L"DIR" + std::to_wstring(gNextFolderNumber++), kReconstructedFolderState, f.selfCluster,
                       f.parentCluster);
    }
    // Clusters already read, for example through the root, end the chain at once, so no folder is
    // read twice.
    ReadFolderChain(node, f.selfCluster, false);
  }

  // Every folder found gets a parent here, also after a cancellation, so
  // that the tree owns them all.
  AttachParentlessFolders();
  // This makes sure "LOST DIR" exists before ReadFolderParts adds to it.
  LostFolder();
  if (!cancelled_) ReadFolderParts();
  if (!cancelled_) CorrectDeletedFolders();
  if (callback_) callback_->EndStage();
  // The clean-up deletes nodes; the map is not used after this point.
  folderMap_.clear();
  return !cancelled_;
}

// On FAT12/16 the fixed root area is read in one piece. A failed read leaves the root empty.
void CFATDirectoryBuilder::ReadRootDirectory() {
  if (type_ == FS_FAT32) {
    ReadFolderChain(root_.get(), rootCluster_, true);
    return;
  }
  if (rootSectors_ == 0) return;
  std::vector<uint8_t> bytes(size_t{rootSectors_} * kSectorSize);
  if (!device_->ReadSectors(bytes.data(), rootSector_, rootSectors_)) return;
  ParseDirectory(ByteSpan(bytes.data(), bytes.size()), root_.get(), false);
}

void CFATDirectoryBuilder::ReadGuessedRootDirectory() {
  // A volume known only from its folders: its root is read where the guess
  // puts it, when the scan saw folder content there or when it names a
  // folder whose ".." names the root (a camera's root often holds nothing
  // but DCIM, too little to pass for folder content on its own).
  std::vector<uint8_t> bytes;
  if (type_ == FS_FAT32) {
    const uint32_t cluster = partition_.rootDirectory;
    // Clusters outside the device cannot hold the root.
    if (cluster < 2 || uint64_t{cluster} - 2 >= clusterCount_) return;
    const auto it = evidence_.find(unitBase_ + uint64_t{cluster - 2} * sectorsPerCluster_);
    // A folder head at that cluster is an ordinary folder with dot entries, not the root.
    if (it != evidence_.end() && it->second.IsHead()) return;
    // Without any evidence at the cluster, one cluster is read and must name a top-level folder.
    // Evidence that is not a head is accepted as it stands.
    if (it == evidence_.end() &&
        (!ReadClusters(cluster, 1, &bytes) || !NamesTopFolder(ByteSpan(bytes.data(), bytes.size()))))
      return;
    rootCluster_ = cluster;
    ReadFolderChain(root_.get(), cluster, true);
    return;
  }
  const uint32_t sectors = partition_.rootDirectory;
  // The second test keeps the subtraction below from going under zero.
  if (sectors == 0 || sectors > unitBase_) return;
  // The guessed fixed root lies directly before the data area.
  const uint64_t first = unitBase_ - sectors;
  const auto it = evidence_.lower_bound(first);
  // With no evidence inside the guessed area, its bytes must name a top-level folder before they
  // are trusted.
  if (it == evidence_.end() || it->first >= unitBase_) {
    bytes.resize(size_t{sectors} * kSectorSize);
    if (!device_->ReadSectors(bytes.data(), first, sectors) || !NamesTopFolder(ByteSpan(bytes.data(), bytes.size())))
      return;
  }
  rootSector_ = first;
  rootSectors_ = sectors;
  ReadRootDirectory();
}

bool CFATDirectoryBuilder::NamesTopFolder(ByteSpan bytes) const {
  // The scan stops at the first all-zero entry, which ends the listing.
  for (size_t offset = 0; bytes.Has(offset, kDirEntrySize); offset += kDirEntrySize) {
    const CFATDirEntry entry(bytes.Slice(offset, kDirEntrySize));
    if (entry.IsAllZero()) return false;
    // Only live short entries of subfolders are tested, never dot entries.
    if (!entry.IsValid(true) || !entry.IsDirectory() || entry.IsLongNameEntry() || entry.IsVolumeLabel() ||
        entry.IsDeleted() || entry.FirstByte() == '.')
      continue;
    const uint64_t cluster = entry.GetFirstCluster();
    if (cluster < 2 || cluster - 2 >= clusterCount_) continue;
    const auto it = evidence_.find(unitBase_ + (cluster - 2) * sectorsPerCluster_);
    // The found folder must start at that cluster and name the root (cluster 0) as its parent.
    if (it != evidence_.end() && it->second.selfCluster == cluster && it->second.parentCluster == 0) return true;
  }
  return false;
}

// The cluster must lie in [2, clusterCount_ + 2); there is no check here.
bool CFATDirectoryBuilder::IsRead(uint32_t cluster) const { return readClusters_[cluster - 2]; }

uint32_t CFATDirectoryBuilder::NextFolderCluster(uint32_t cluster) const {
  if (fat_->HasTable()) return fat_->GetNextCluster(cluster);
  // Without a table a folder goes on into the next cluster when the scan
  // saw folder content there that begins no folder of its own.
  const uint64_t next = uint64_t{cluster} + 1;
  // Returning 0 ends the chain in ReadFolderChain.
  if (next - 2 >= clusterCount_) return 0;
  const auto it = evidence_.find(unitBase_ + (next - 2) * sectorsPerCluster_);
  return it != evidence_.end() && !it->second.IsHead() && !IsRead(static_cast<uint32_t>(next))
             ? static_cast<uint32_t>(next)
             : 0;
}

void CFATDirectoryBuilder::MarkRead(uint32_t cluster, uint32_t count) {
  // Same range rule as IsRead, for every cluster of the run.
  for (uint32_t i = 0; i < count; ++i) readClusters_[cluster - 2 + i] = true;
}

// Appends to out instead of replacing it, so carried bytes stay in front. For example, count 2 at
// 4 sectors per cluster adds 8 sectors. On failure the buffer stays grown and false is returned.
bool CFATDirectoryBuilder::ReadClusters(uint32_t firstCluster, uint32_t count, std::vector<uint8_t>* out) const {
  const size_t at = out->size();
  const uint64_t sectors = uint64_t{count} * sectorsPerCluster_;
  out->resize(at + sectors * kSectorSize);
  return device_->ReadSectors(out->data() + at, unitBase_ + uint64_t{firstCluster - 2} * sectorsPerCluster_, sectors);
}

void CFATDirectoryBuilder::ReadFolderChain(CFileNode* folder, uint32_t cluster, bool isRoot) {
  std::vector<uint8_t> carried;
  bool firstPass = true;
  // Each pass takes a run of consecutive clusters (at most 128 sectors);
  // a cluster read before ends the folder, which ends loops and
  // cross-links.
  while (cluster >= 2 && cluster < kFatChainEnd && uint64_t{cluster} - 2 < clusterCount_) {
    // A run grows while the next cluster follows directly and the run is under 128 sectors. At 8
    // sectors per cluster that is at most 16 clusters; at 64 it is 2.
    uint32_t runLength = 1;
    uint32_t last = cluster;
    uint32_t next = NextFolderCluster(last);
    while (uint64_t{next} == uint64_t{last} + 1 && uint64_t{runLength} * sectorsPerCluster_ < kMaxRunSectors &&
           uint64_t{next} - 2 < clusterCount_) {
      last = next;
      ++runLength;
      next = NextFolderCluster(last);
    }
    if (Cancelled()) return;
    // Only the run's first cluster is tested; the whole run is then marked read.
    if (IsRead(cluster)) return;
    MarkRead(cluster, runLength);

    // Leftover long-name bytes go before the new run, so a long name split across runs parses as
    // one.
    std::vector<uint8_t> bytes = std::move(carried);
    carried.clear();
    // A failed read skips the run and drops anything carried. The dot check applies only to the
    // first run that is read.
    if (!ReadClusters(cluster, runLength, &bytes)) {
      firstPass = false;
      cluster = next;
      continue;
    }
    const ByteSpan span(bytes.data(), bytes.size());
    if (firstPass) {
      // Nothing is carried into the first pass.
      firstPass = false;
      const CFATDirEntry e0(span.Slice(0, kDirEntrySize));
      const CFATDirEntry e1(span.Slice(kDirEntrySize, kDirEntrySize));
      const bool dots = e0.IsDotEntry() && e1.IsDotDotEntry();
      // A folder chain must open with "." and "..", while the root must not begin with either.
      // Otherwise nothing is parsed, though the run stays marked read.
      if (isRoot ? (e0.IsDotEntry() || e1.IsDotDotEntry()) : !dots) return;
    }
    const size_t pendingOffset = ParseDirectory(span, folder, false);
    // A long name whose entries go on in the next run is carried there.
    if (pendingOffset < bytes.size() && bytes.size() - pendingOffset <= kMaxCarriedBytes)
      carried.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pendingOffset), bytes.end());
    cluster = next;
  }
}

// Long-name entries collect from the first one (pending) up to the short entry that closes them.
// Any invalid entry, including an all-zero one, drops them, and in strict mode it also stops the
// parse.
size_t CFATDirectoryBuilder::ParseDirectory(ByteSpan bytes, CFileNode* folder, bool strict) {
  const uint32_t folderCluster = FatRecord(folder)->GetFirstCluster();
  constexpr size_t kNone = ~size_t{0};
  size_t pending = kNone;
  for (size_t offset = 0; bytes.Has(offset, kDirEntrySize); offset += kDirEntrySize) {
    const CFATDirEntry entry(bytes.Slice(offset, kDirEntrySize));
    if (!entry.IsValid(false)) {
      pending = kNone;
      if (strict) break;
      continue;
    }
    if (entry.IsLongNameEntry()) {
      if (pending == kNone) pending = offset;
      continue;
    }
    const size_t from = pending == kNone ? offset : pending;
    pending = kNone;
    if (entry.IsVolumeLabel()) {
      // A deleted label names the volume no more.
      if (!strict && !entry.IsDeleted()) root_->SetLabel(entry.FormatShortName(true));
      continue;
    }
    // A "." or ".." entry names a folder, not a file; one in the middle of
    // a folder (a copied head, a damaged entry) ends nothing.
    if (entry.FirstByte() == '.') continue;
    const uint32_t cluster = entry.GetFirstCluster();
    // A cluster whose offset runs past the volume is rejected. For example, with 8 sectors per
    // cluster and 1000 sectors, cluster 128 gives 1008 and is rejected. Clusters 0 to 2 always
    // pass.
    if (cluster > 2 && uint64_t{cluster - 2} * sectorsPerCluster_ > sectorCount_) {
      if (strict) break;
      continue;
    }
    // An entry pointing at the folder itself is skipped.
    if (cluster == folderCluster) continue;
    // The slice reaches from the first long-name entry through the closing short entry.
    AddEntryNode(bytes.Slice(from, offset + kDirEntrySize - from), folder, strict);
  }
  // With long-name entries left open at the end, their offset lets the caller carry them on.
  return pending == kNone ? bytes.size() : pending;
}

void CFATDirectoryBuilder::AddEntryNode(ByteSpan entries, CFileNode* folder, bool strict) {
  std::unique_ptr<CFATFileProperties> record = CreateFileRecordFromEntries(entries);
  if (!record) {
    LogA(LOG_WARNING, "DisposeFileProperty fail.");
    return;
  }
  const CFATFileProperties* folderRecord = FatRecord(folder);
  // Everything listed by a deleted folder counts as deleted.
  if (folderRecord->GetState() & STATE_DELETED) record->SetState(record->GetState() | STATE_DELETED);
  record->SetParentCluster(folderRecord->GetFirstCluster());
  // The short entry is always the last 32 bytes of the slice, and its cluster is the one used.
  const CFATDirEntry shortEntry(entries.Slice(entries.size() - kDirEntrySize, kDirEntrySize));
  record->SetFirstCluster(shortEntry.GetFirstCluster());

  if (record->IsDirectory()) {
    const auto it = folderMap_.find(record->GetFirstCluster());
    if (it != folderMap_.end()) {
      CFileNode* existing = it->second;
      // A folder never goes below itself, whatever the entries claim.
      if (!NewRecordWins(*existing->GetRecord(), *record) || IsAncestorOrSelf(existing, folder)) return;
      if (strict) {
        // Strict records come from loose fragments with no known place, so only the record is
        // swapped and the folder keeps its parent.
        record->SetParentCluster(FatRecord(existing)->GetParentCluster());
        existing->SetRecord(std::move(record));
        return;
      }
      const bool wasFoundOnDisk = existing->GetRecord()->GetState() & STATE_LOST;
      // A fresh node replaces the old one under the listing folder, takes its children and takes
      // its place in the map.
      CFileNode* node = new CFileNode(std::move(record));
      MoveChildren(existing, node);
      if (CFileNode* parent = existing->GetParent()) parent->RemoveChild(existing);
      delete existing;
      it->second = node;
      folder->AddChild(node);
      if (wasFoundOnDisk) InheritDeletedState(node);
      return;
    }
    CFileNode* node = new CFileNode(std::move(record));
    folderMap_[FatRecord(node)->GetFirstCluster()] = node;
    folder->AddChild(node);
    return;
  }
  // Extents come when the tree is complete and every state is final.
  if (!KeepFileType(*record)) return;
  folder->AddChild(new CFileNode(std::move(record)));
}

bool CFATDirectoryBuilder::KeepFileType(const CFATFileProperties& record) const {
  if (!keepTypes_ && !dropTypes_) return true;
  const int type = GetFileTypeTable().CodeFromExtension(ExtensionOf(record.GetName()));
  // A type missing from the keep list or present on the drop list is left out. When both lists are
  // given, both rules apply.
  if (keepTypes_ && std::find(keepTypes_->begin(), keepTypes_->end(), type) == keepTypes_->end()) return false;
  if (dropTypes_ && std::find(dropTypes_->begin(), dropTypes_->end(), type) != dropTypes_->end()) return false;
  return true;
}

void CFATDirectoryBuilder::AttachParentlessFolders() {
  for (auto& [cluster, node] : folderMap_) {
    Advance(1);
    // The root and folders already placed by their parent's entry are skipped.
    if (node == root_.get() || node->GetParent()) continue;
    const uint32_t parentCluster = FatRecord(node)->GetParentCluster();
    // Folders made from fragments have no known parent and are already under "LOST DIR".
    if (parentCluster == kNoCluster) continue;
    const auto parent = folderMap_.find(parentCluster);
    // Parents that would put a folder below itself count as missing.
    if (parent != folderMap_.end() && !IsAncestorOrSelf(node, parent->second)) {
      parent->second->AddChild(node);
    } else {
      LostFolder()->AddChild(node);
    }
  }
}

void CFATDirectoryBuilder::ReadFolderParts() {
  const auto first = evidence_.lower_bound(unitBase_);
  const auto last = evidence_.lower_bound(bootSector_ + sectorCount_);
  std::vector<uint8_t> bytes;
  for (auto it = first; it != last; ++it) {
    const FolderEvidence& f = it->second;
    const uint64_t offset = f.sector - unitBase_;
    // Only cluster-aligned folder content that is not a head is handled here; heads were handled
    // in BuildTree.
    if (f.IsHead() || offset % sectorsPerCluster_ != 0) continue;
    const uint64_t cluster = offset / sectorsPerCluster_ + 2;
    // Clusters already read through some chain are not read again.
    if (cluster - 2 >= clusterCount_ || IsRead(static_cast<uint32_t>(cluster))) continue;
    if (Cancelled()) return;
    bytes.clear();
    if (!ReadClusters(static_cast<uint32_t>(cluster), 1, &bytes)) continue;
    // Folder content: no file's bytes lie here.
    MarkRead(static_cast<uint32_t>(cluster), 1);
    // Each fragment becomes its own numbered folder under "LOST DIR". Its first cluster is
    // kNoCluster, so none of its entries can match it as its own cluster.
    CFileNode* folder = NewFolder(L"DIR" + std::to_wstring(gNextFolderNumber++), kReconstructedFolderState,
                                  kNoCluster, kNoCluster);
    LostFolder()->AddChild(folder);
    ParseDirectory(ByteSpan(bytes.data(), bytes.size()), folder, true);
  }
}

void CFATDirectoryBuilder::CorrectDeletedFolders() {
  std::vector<CFileNode*> folders;
  // All folders are collected first, because the correction moves children between them.
  std::deque<CFileNode*> queue{root_.get()};
  while (!queue.empty()) {
    CFileNode* folder = queue.front();
    queue.pop_front();
    folders.push_back(folder);
    for (CFileNode* c = folder->GetFirstChild(); c; c = c->GetNextSibling()) {
      if (c->IsFolder()) queue.push_back(c);
    }
  }
  uint64_t lastPercent = 0;
  for (size_t i = 0; i < folders.size(); ++i) {
    CorrectDeletedFolders(folders[i]);
    const uint64_t percent = (i + 1) * 100 / folders.size();
    // Progress advances once per percentage point, starting from the sixth folder. With 200
    // folders it advances every second folder.
    if (i >= 5 && percent > lastPercent) {
      lastPercent = percent;
      Advance(1);
    }
  }
}

void CFATDirectoryBuilder::CorrectDeletedFolders(CFileNode* folder) {
  // On FAT32 a deleted entry keeps only the low 16 bits of its cluster: a
  // deleted, empty child folder takes the content of a folder found on the
  // disk (a lost one here) whose cluster ends in the same 16 bits.
  std::vector<CFileNode*> lost;
  std::vector<CFileNode*> deleted;
  for (CFileNode* c = folder->GetFirstChild(); c; c = c->GetNextSibling()) {
    if (!c->IsFolder()) continue;
    const uint16_t state = c->GetRecord()->GetState();
    if (state & STATE_LOST) {
      lost.push_back(c);
    } else if ((state & STATE_DELETED) && !c->GetFirstChild()) {
      deleted.push_back(c);
    }
  }
  for (CFileNode* d : deleted) {
    CFATFileProperties* dRecord = FatRecord(d);
    for (auto it = lost.begin(); it != lost.end(); ++it) {
      CFATFileProperties* lRecord = FatRecord(*it);
      // For example, a lost folder at cluster 0x12345 matches a deleted entry that kept 0x2345.
      // Each lost folder serves one deleted entry, and the first match in child order wins.
      if ((lRecord->GetFirstCluster() & 0xFFFF) != dRecord->GetFirstCluster()) continue;
      // The named node takes the content; the emptied reconstructed folder
      // is removed by the clean-up.
      dRecord->SetFirstCluster(lRecord->GetFirstCluster());
      MoveChildren(*it, d);
      lost.erase(it);
      break;
    }
  }
}

// Folders are handled breadth first. Each folder's children are pruned before its subfolders are
// queued, so removed folders are never visited.
void CFATDirectoryBuilder::CleanUp() {
  std::deque<CFileNode*> queue{root_.get()};
  while (!queue.empty()) {
    CFileNode* folder = queue.front();
    queue.pop_front();
    // Deleted folders left empty (an unused "LOST DIR", emptied
    // reconstructed folders) go.
    for (CFileNode* c = folder->GetFirstChild(); c;) {
      CFileNode* next = c->GetNextSibling();
      if (c->IsFolder() && (c->GetRecord()->GetState() & STATE_DELETED) && !c->GetFirstChild()) {
        // This keeps lost_ from pointing at a deleted node.
        if (c == lost_) lost_ = nullptr;
        folder->RemoveChild(c);
        delete c;
      }
      c = next;
    }
    // The same small file listed twice in a row shows once.
    for (CFileNode* c = folder->GetFirstChild(); c && c->GetNextSibling();) {
      CFileNode* next = c->GetNextSibling();
      const IFileProperties* a = c->GetRecord();
      const IFileProperties* b = next->GetRecord();
      IDataRunList* ar = a->GetDataRunList();
      IDataRunList* br = b->GetDataRunList();
      if (b->GetSize() <= 1024 && ar && br && ar->RunCount() && br->RunCount() && a->GetSize() == b->GetSize() &&
          std::wstring(a->GetName()) == b->GetName() && ar->Runs().front().start == br->Runs().front().start) {
        folder->RemoveChild(c);
        delete c;
      }
      c = next;
    }
    for (CFileNode* c = folder->GetFirstChild(); c; c = c->GetNextSibling()) {
      if (c->IsFolder()) queue.push_back(c);
    }
  }
}
