/*
 * Builds the folder tree of one NTFS candidate volume from the FILE records on the device. Build
 * runs the steps in a fixed order. AcceptExtents keeps the master tables whose "$MFT" record lies
 * where their own runs say. ReadRecords reads windows around the known record streams and stages
 * each usable record with the extent that holds it. RemoveDuplicates keeps one copy of each
 * record. BuildExtentTree links records under record 5 by parent number, and LostFolder gathers
 * what links nowhere. Nodes point at their summaries in placed_ until Build ends.
 */
#include "fs/ntfs/NTFSDirectoryBuilder.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <tuple>

#include "app/StringTable.h"
#include "app/TextIds.h"
#include "fs/ClusterUseBitMap.h"
#include "fs/IDIRBuildCallback.h"
#include "fs/FileNode.h"
#include "fs/SearchedPartitionInfo.h"
#include "fs/ntfs/AttributeList.h"
#include "fs/ntfs/CreateFileProperties.h"
#include "fs/ntfs/FileRecord.h"
#include "fs/ntfs/FileRecordView.h"
#include "fs/ntfs/VolumeLabel.h"
#include "raw/RawFolderBuilder.h"
#include "storage/IStorageDev.h"

namespace {

// Sectors read per window; this is also the size of the single read buffer.
constexpr uint64_t kWindowSectors = 128;
// At most this many sectors, cut at the window's end, are handed to one record.
constexpr uint64_t kLookaheadSectors = 16;
constexpr uint64_t kRootFolder = 5;
constexpr uint64_t kLastReservedRecord = 24;  // records up to here never adopt
constexpr uint64_t kSmallFileBytes = 900;     // listed even without extents
constexpr size_t kMaxLabel = 100;
constexpr size_t kMaxShownLabel = 64;
constexpr uint64_t kVolumeRecordOffset = 6;  // record 3 from record 0, in sectors

// Properties for folders made here rather than read from disk: the lost folder, its groups and the
// root.
std::unique_ptr<CNTFSFileProperties> FolderRecord(const std::wstring& name, uint8_t state) {
  auto r = std::make_unique<CNTFSFileProperties>();
  r->SetName(name);
  r->SetAttributes(ATTR_DIRECTORY);
  r->SetState(state);
  return r;
}

// The pointer is valid only while the summary is in placed_; Build nulls every link before placed_
// is cleared.
const CCommonFileRecordInfo* SummaryOf(const CFileNode* node) {
  return static_cast<const CCommonFileRecordInfo*>(node->GetEngineLink());
}

// Orders staged records so that copies of one FILE record stand together.
bool SameRecordLess(const CCommonFileRecordInfo& a, const CCommonFileRecordInfo& b, bool* equal) {
  const CNTFSFileProperties& fa = *a.properties;
  const CNTFSFileProperties& fb = *b.properties;
  auto key = [](const CCommonFileRecordInfo& i) {
    return std::make_tuple(i.recordNumber, std::wstring_view(i.properties->GetName()), i.parent,
                           i.properties->IsDirectory());
  };
  *equal = false;
  if (key(a) != key(b)) return key(a) < key(b);
  if (fa.GetSize() == 0 && fb.GetSize() == 0) {
    *equal = true;
    return false;
  }
  const IDataRunList* ra = fa.GetDataRunList();
  const IDataRunList* rb = fb.GetDataRunList();
  static const std::vector<DataRun> kNone;
  const std::vector<DataRun>& la = ra ? ra->Runs() : kNone;
  const std::vector<DataRun>& lb = rb ? rb->Runs() : kNone;
  for (size_t i = 0; i < la.size() && i < lb.size(); ++i) {
    if (la[i].start != lb[i].start) return la[i].start < lb[i].start;
    if (la[i].count != lb[i].count) return la[i].count < lb[i].count;
  }
  if (la.size() != lb.size()) return la.size() < lb.size();
  *equal = true;
  return false;
}

}  // namespace

CNTFSDirectoryBuilder::CNTFSDirectoryBuilder(const std::vector<MftRecordEvidence>& mftRecords,
                                             const std::vector<FileRecordRun>& streams,
                                             const CSearchedNTFSPartitionInfo& partition,
                                             IIterator<CRawFileInfo*>* carvedFiles, IStorageDev* device,
                                             int partitionIndex, IDIRBuildCallback* callback)
    : mftRecords_(mftRecords),
      streams_(streams),
      partition_(partition),
      carvedFiles_(carvedFiles),
      device_(device),
      partitionIndex_(partitionIndex),
      callback_(callback),
      volumeStart_(partition.unitBaseSector),
      clusterSize_(partition.sectorsPerCluster),
      volumeEnd_(partition.unitBaseSector + partition.sectorCount) {}

CNTFSDirectoryBuilder::~CNTFSDirectoryBuilder() = default;

// The callback's text is used when it is not empty; otherwise the built-in table supplies it.
std::wstring CNTFSDirectoryBuilder::Text(int id) const {
  std::wstring text = callback_ ? callback_->LoadText(id) : std::wstring();
  return text.empty() ? LoadText(id) : text;
}

// A -1 from the callback sets cancelled_, which the build loops test.
bool CNTFSDirectoryBuilder::Advance() {
  if (callback_ && callback_->Advance(1) == -1) cancelled_ = true;
  return !cancelled_;
}

bool CNTFSDirectoryBuilder::Poll() {
  if (callback_ && callback_->Poll() == -1) cancelled_ = true;
  return !cancelled_;
}

CFileSystemNode* CNTFSDirectoryBuilder::Build() {
  CFileSystemNode* root = nullptr;
  // Without a cluster size or a device, nothing is built and null is returned; done_ is set on
  // every path.
  if (clusterSize_ != 0 && device_) {
    AcceptExtents();
    ReadRecords();
    RemoveDuplicates();
    size_t total = orphans_.size();
    for (const MftExtent& e : extents_) total += e.records.size();
    if (callback_) callback_->BeginStage(Text(qm::text::kBuildingNTFSDirectoryTree), total);
    for (MftExtent& e : extents_) BuildExtentTree(e);
    root = MakeRoot();
    if (CFileNode* lost = LostFolder(std::move(orphans_))) root->AddChild(lost);
    if (!cancelled_) AddCarvedFiles(root);
    if (callback_) callback_->EndStage();
    // The summaries end with the build; the nodes keep their records.
    std::deque<CFileNode*> queue{root};
    while (!queue.empty()) {
      CFileNode* n = queue.front();
      queue.pop_front();
      n->SetEngineLink(nullptr);
      for (CFileNode* c = n->GetFirstChild(); c; c = c->GetNextSibling()) queue.push_back(c);
    }
    // The summaries are freed only after every engine link was nulled above, so no node points at
    // them.
    placed_.clear();
    // A volume with nothing under its root gives null, not an empty root.
    if (!root->GetFirstChild()) {
      delete root;
      root = nullptr;
    }
  }
  done_.store(true);
  return root;
}

void CNTFSDirectoryBuilder::AcceptExtents() {
  const uint64_t volumeSectors = partition_.sectorCount;
  for (const MftRecordEvidence& m : mftRecords_) {
    if (m.runs.empty() || m.runs[0].start == kSparseRunStart || m.sector < volumeStart_) continue;
    const uint64_t offset = m.sector - volumeStart_;
    // The "$MFT" record must lie at the cluster named by its own first run. Example: volume start
    // 2048, 8 sectors per cluster and a first run at cluster 786432 require the record at sector
    // 6293504.
    if (offset % clusterSize_ != 0 || offset / clusterSize_ != m.runs[0].start) continue;
    uint64_t highest = 0;
    bool fits = true;
    for (const DataRun& r : m.runs) {
      if (r.start == kSparseRunStart || r.count == 0) continue;
      uint64_t last = r.start + r.count - 1;
      // last < r.start catches wraparound, and every run must end below the volume's cluster
      // count.
      if (last < r.start || last >= volumeSectors / clusterSize_) fits = false;
      highest = std::max(highest, last);
    }
    if (!fits || highest * clusterSize_ >= volumeSectors) continue;
    // The extent keeps a pointer into mftRecords_ and a position built from the same runs;
    // ReadRecord uses the position to place sectors.
    extents_.push_back(MftExtent{&m, MftPosition(m.runs, volumeStart_, clusterSize_), {}, std::make_unique<CFileNode>()});
  }
}

std::vector<CNTFSDirectoryBuilder::Window> CNTFSDirectoryBuilder::Windows() const {
  std::vector<Window> windows;
  uint64_t covered = volumeStart_;  // sectors below this were read
  bool any = false;
  for (const FileRecordRun& run : streams_) {
    for (uint64_t i = 0; i < run.count; ++i) {
      // Records of a stream stand 2 sectors apart. A record below covered was already read by the
      // last window; any other record opens a 128-sector window, cut at the volume's end. Example:
      // records from 1000 give the window 1000 to 1127, and the record at 1128 opens the next
      // window.
      const uint64_t sector = run.firstSector + 2 * i;
      if (sector < volumeStart_ || sector >= volumeEnd_) continue;
      if (any && sector < covered) continue;
      const uint64_t count = std::min(kWindowSectors, volumeEnd_ - sector);
      windows.push_back(Window{sector, count});
      covered = sector + count;
      any = true;
    }
  }
  return windows;
}

void CNTFSDirectoryBuilder::ReadRecords() {
  const std::vector<Window> windows = Windows();
  if (callback_) callback_->BeginStage(Text(qm::text::kGetNTFSFileProperties), windows.size());
  std::vector<uint8_t> buffer(kWindowSectors * kSectorSize);
  for (const Window& w : windows) {
    // The buffer is zeroed so that a short read leaves zeros rather than the previous window's
    // bytes.
    std::fill(buffer.begin(), buffer.end(), 0);
    device_->ReadSectors(buffer.data(), w.first, w.count);
    for (uint64_t s = 0; s < w.count; ++s) {
      uint8_t* data = buffer.data() + s * kSectorSize;
      if (std::memcmp(data, "FILE", 4) != 0) continue;
      // A record near the window's end gets fewer bytes; a record in the window's last sector gets
      // only that one sector.
      ReadRecord(w.first + s, data, std::min(kLookaheadSectors, w.count - s) * kSectorSize);
    }
    // Cancelling stops the reading, but Build still runs its later steps, whose loops test
    // cancelled_.
    if (!Advance()) break;
  }
  if (callback_) callback_->EndStage();
}

void CNTFSDirectoryBuilder::ReadRecord(uint64_t sector, uint8_t* data, size_t available) {
  // Extension records are not read on their own; they are reached only through their base record's
  // attribute list when that base lies in an extent.
  if (!IsFileRecord(data, available) || ReadFileRecordHeader(ByteSpan(data, available)).IsExtension()) return;
  int extentIndex = -1;
  if (partition_.useMftPosition != 0) {
    for (size_t i = 0; i < extents_.size(); ++i) {
      if (extents_[i].position.Contains(sector)) {
        extentIndex = static_cast<int>(i);
        break;
      }
    }
  }
  // Whether sectors are matched to extents depends on useMftPosition; with requireMftPosition set,
  // records that no extent holds are dropped.
  if (partition_.requireMftPosition != 0 && extentIndex < 0) return;

  FileRecordView view(data, available, sector, device_);
  if (GetSystemFileNumber(view.Record()) != kNotSystemFile) return;
  auto info = std::make_unique<CCommonFileRecordInfo>();
  if (!ReadRecordInfo(view, info.get())) return;
  std::vector<uint64_t> extensionSectors;
  if (extentIndex >= 0) {
    const MftPosition& position = extents_[extentIndex].position;
    uint64_t number = kUnknownRecord;
    // NumberOf fails for a sector that is not on a record boundary, which leaves kUnknownRecord.
    position.NumberOf(sector, &number);
    info->recordNumber = number;
    for (uint64_t n : ReadAttributeListRecords(view, number, device_, volumeStart_, clusterSize_)) {
      uint64_t s = 0;
      // Attribute-list numbers that the table does not map are left out.
      if (position.SectorOf(n, &s)) extensionSectors.push_back(s);
    }
    view.AddExtensionSectors(extensionSectors);
  }
  uint64_t parent = kUnknownRecord;
  std::unique_ptr<CNTFSFileProperties> file = CreateFileProperties(view, &parent);
  if (!file) return;
  file->SetExtensionSectors(std::move(extensionSectors));
  CorrectSizeFromRuns(file.get(), clusterSize_);
  // The parent read by ReadRecordInfo takes priority; the one from CreateFileProperties fills in
  // only an unknown parent.
  if (info->parent == kUnknownRecord) info->parent = parent;
  // Sizes of 2^63 or more are negative as int64_t and are dropped. Files without runs are kept
  // only up to 900 bytes.
  const bool keep = static_cast<int64_t>(file->GetSize()) >= 0 &&
                    (file->IsDirectory() || file->GetDataRunList() || file->GetSize() <= kSmallFileBytes);
  if (!keep) return;
  info->properties = std::move(file);
  staged_.push_back(Staged{std::move(info), extentIndex});
}

void CNTFSDirectoryBuilder::RemoveDuplicates() {
  // Copies of one record stand together; of equal neighbours the first is
  // dropped, and a copy outside the master table sorts first, so the copy
  // in the table is the one kept.
  std::stable_sort(staged_.begin(), staged_.end(), [](const Staged& a, const Staged& b) {
    bool equal = false;
    if (SameRecordLess(*a.info, *b.info, &equal)) return true;
    // Example: equal copies A, outside any table, and B and C, in extent 0, sort as A, B, C. A and
    // B are dropped, and C stays in extent 0.
    return equal && (a.extent < 0) && (b.extent >= 0);
  });
  for (size_t i = 0; i < staged_.size(); ++i) {
    bool equal = false;
    if (i + 1 < staged_.size()) SameRecordLess(*staged_[i].info, *staged_[i + 1].info, &equal);
    if (equal) continue;
    if (staged_[i].extent < 0) {
      orphans_.push_back(std::move(staged_[i].info));
    } else {
      extents_[staged_[i].extent].records.push_back(std::move(staged_[i].info));
    }
  }
  staged_.clear();
}

CFileNode* CNTFSDirectoryBuilder::NewNode(Summary info) {
  // The node takes the properties; the summary, now without them, stays in placed_ as the node's
  // engine link.
  auto* node = new CFileNode(std::move(info->properties));
  node->SetEngineLink(info.get());
  placed_.push_back(std::move(info));
  return node;
}

void CNTFSDirectoryBuilder::BuildExtentTree(MftExtent& extent) {
  // Each record is erased as it is placed, so no record is placed twice, and a cycle of parent
  // numbers cannot loop.
  std::multimap<uint64_t, Summary> byParent;
  for (Summary& s : extent.records) {
    uint64_t parent = s->parent;
    byParent.emplace(parent, std::move(s));
  }
  extent.records.clear();
  std::deque<std::pair<uint64_t, CFileNode*>> queue{{kRootFolder, extent.top.get()}};
  while (!queue.empty() && !cancelled_) {
    auto [number, folder] = queue.front();
    queue.pop_front();
    auto [lo, hi] = byParent.equal_range(number);
    for (auto it = lo; it != hi && !cancelled_;) {
      CFileNode* node = NewNode(std::move(it->second));
      it = byParent.erase(it);
      folder->AddChild(node);
      Advance();
      Poll();
      const CCommonFileRecordInfo* info = SummaryOf(node);
      // Only folders whose number is known are looked up as parents, so a folder with
      // kUnknownRecord receives no children here.
      if (node->IsFolder() && info->recordNumber != kUnknownRecord) queue.emplace_back(info->recordNumber, node);
    }
  }
  // Records whose parent number was never reached go to this extent's own lost folder.
  std::vector<Summary> left;
  for (auto& [parent, s] : byParent) left.push_back(std::move(s));
  if (CFileNode* lost = LostFolder(std::move(left))) extent.top->AddChild(lost);
}

CFileNode* CNTFSDirectoryBuilder::LostFolder(std::vector<Summary> records) {
  std::vector<CFileNode*> nodes;
  for (Summary& s : records) {
    if (s && s->properties) nodes.push_back(NewNode(std::move(s)));
  }
  if (nodes.empty()) return nullptr;
  // Folders whose numbers are known take in their children.
  std::multimap<uint64_t, CFileNode*> byParent;
  for (CFileNode* n : nodes) byParent.emplace(SummaryOf(n)->parent, n);
  for (CFileNode* folder : nodes) {
    if (cancelled_) break;
    const uint64_t number = SummaryOf(folder)->recordNumber;
    // Unknown numbers and reserved numbers up to 24 adopt nothing.
    if (!folder->IsFolder() || number == kUnknownRecord || number <= kLastReservedRecord) continue;
    auto [lo, hi] = byParent.equal_range(number);
    for (auto it = lo; it != hi; ++it) {
      CFileNode* child = it->second;
      // A child already adopted stays where it is. The ancestor test keeps a folder from adopting
      // the top of its own chain, which would make a cycle.
      if (child->GetParent()) continue;
      bool ancestor = false;
      for (const CFileNode* a = folder; a; a = a->GetParent()) ancestor |= a == child;
      if (ancestor) continue;
      folder->AddChild(child);
      if (!Advance()) break;
    }
  }
  std::vector<CFileNode*> left;
  for (CFileNode* n : nodes) {
    if (!n->GetParent()) left.push_back(n);
  }
  if (left.empty()) return nullptr;
  // The stable sort keeps the read order within each parent number.
  std::stable_sort(left.begin(), left.end(),
                   [](const CFileNode* a, const CFileNode* b) { return SummaryOf(a)->parent < SummaryOf(b)->parent; });
  auto* lost = new CFileNode(FolderRecord(Text(qm::text::kLostFiles), STATE_LOST));
  CFileNode* group = nullptr;
  uint64_t groupParent = 0;
  int groups = 0;
  // Folders go straight under the lost folder, and files form one #Dir group per parent number.
  // Example: files with parents 40, 40 and 77 give #Dir1 with two files and #Dir2 with one.
  for (CFileNode* n : left) {
    const uint64_t parent = SummaryOf(n)->parent;
    if (n->IsFolder()) {
      lost->AddChild(n);
      continue;
    }
    if (!group || parent != groupParent) {
      if (group) lost->AddChild(group);
      group = new CFileNode(FolderRecord(L"#Dir" + std::to_wstring(++groups), STATE_RECONSTRUCTED));
      groupParent = parent;
    }
    group->AddChild(n);
  }
  if (group) lost->AddChild(group);
  return lost;
}

CFileSystemNode* CNTFSDirectoryBuilder::MakeRoot() {
  // The name uses the one-based partition index; index 0 gives "1 NTFS".
  auto* root = new CFileSystemNode(FolderRecord(std::to_wstring(partitionIndex_ + 1) + L" NTFS", 0));
  static_cast<CNTFSFileProperties*>(root->GetRecord())->SetRecordSector(volumeStart_);
  root->SetLocation(volumeStart_, static_cast<int>(clusterSize_));
  root->SetFileSystemType(FS_NTFS);
  // The label comes from the record 6 sectors past the "$MFT" record. It is used only when it
  // reads, is not empty and is at most 64 characters long.
  if (partition_.mftRecordSector != ~0ull) {
    std::vector<uint8_t> record(2 * kSectorSize, 0);
    std::wstring label;
    if (device_->ReadSectors(record.data(), partition_.mftRecordSector + kVolumeRecordOffset, 2) &&
        ReadVolumeLabel(ByteSpan(record.data(), record.size()), &label, kMaxLabel) && !label.empty() &&
        label.size() <= kMaxShownLabel) {
      root->SetLabel(label);
    }
  }
  // Every extent's tree moves under the root, and the extent tops are left empty.
  for (MftExtent& e : extents_) {
    while (CFileNode* child = e.top->GetFirstChild()) {
      e.top->RemoveChild(child);
      root->AppendChild(child);
    }
  }
  return root;
}

void CNTFSDirectoryBuilder::AddCarvedFiles(CFileSystemNode* root) {
  if (!carvedFiles_) return;
  uint64_t clusters = partition_.clusterCount;
  // A cluster count of all ones or zero is replaced by the sector count divided by the cluster
  // size.
  if (clusters == ~0ull || clusters == 0) clusters = partition_.sectorCount / clusterSize_;
  CClusterUseBitMap used(volumeStart_, clusters, clusterSize_);
  // The clusters the tree uses are marked before the carved files are built.
  used.MarkTree(root);
  if (CFileSystemNode* raw = BuildRawFolder(device_, carvedFiles_, &used, callback_, false)) root->AddChild(raw);
}
