/*
 * Builds the tree of carved files under one root folder. Build walks the carved set up to three
 * times: once to note every start sector, once to size the progress stage, and once to pass each
 * file that Listed accepts to AddFile. AddFile creates type folders on demand, numbers files per
 * type, rolls them into range sub-folders of 300, and may rename or re-home a file from its
 * metadata. FinishNames then names each type's last partial range and prunes empty folders, and
 * JPEG files with broken coded data are searched for a second piece in a stage of their own.
 * BuildRawFolder runs the build on the calling thread or on a worker.
 */
#include "raw/RawFolderBuilder.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <memory>

#include "app/CountText.h"
#include "app/Log.h"
#include "app/StringTable.h"
#include "app/WideText.h"
#include "app/TextIds.h"
#include "fs/ClusterUseBitMap.h"
#include "fs/IDIRBuildCallback.h"
#include "fs/FileNode.h"
#include "fs/ScanOptions.h"
#include "fs/SearchBudget.h"
#include "fs/WorkerPump.h"
#include "raw/FileTypeTable.h"
#include "raw/CarveLimit.h"
#include "raw/RAWFileProperties.h"
#include "raw/check/JpegSecondPiece.h"
#include "raw/meta/MetadataName.h"
#include "raw/meta/ReadCarvedMetadata.h"
#include "storage/IStorageDev.h"

namespace {

constexpr uint32_t kFilesPerFolder = 300;

CRAWFileProperties* RawRecord(CFileNode* node) { return static_cast<CRAWFileProperties*>(node->GetRecord()); }

std::wstring Range(uint32_t first, uint32_t last) { return std::to_wstring(first) + L"-" + std::to_wstring(last); }

std::wstring FileName(uint32_t number, const std::wstring& extension) {
  wchar_t name[64];
  // %03u pads to three digits, so 7 with extension jpg gives FILE007.jpg while 1234 gives
  // FILE1234.jpg; the extension keeps the table's case.
  std::swprintf(name, sizeof(name) / sizeof(name[0]), L"FILE%03u.%ls", number, extension.c_str());
  return name;
}

// A folder record: no contents, one empty run that points nowhere.
std::unique_ptr<CRAWFileProperties> FolderRecord(const std::wstring& name) {
  auto record = std::make_unique<CRAWFileProperties>();
  record->SetName(name);
  record->SetAttributes(ATTR_DIRECTORY);
  record->SetState(STATE_RAW_FOLDER);
  record->SetFromRawInfo(CRawFileInfo{~0ull, 0});
  return record;
}

// Used only to key metadataNames_, so names that differ only in letter case count as the same
// name.
std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

// Drops the folders below root that hold no file: a type whose every file
// went to its camera's folder.
void PruneEmptyFolders(CFileNode* root) {
  // next is read before the recursion and removal because folder may be deleted; recursing first
  // lets a folder whose sub-folders were all removed go as well. Only directories are ever
  // removed.
  for (CFileNode* folder = root->GetFirstChild(); folder;) {
    CFileNode* next = folder->GetNextSibling();
    if (folder->GetRecord()->IsDirectory()) {
      PruneEmptyFolders(folder);
      if (!folder->GetFirstChild()) {
        root->RemoveChild(folder);
        delete folder;
      }
    }
    folder = next;
  }
}

}  // namespace

RawFolderBuilder::RawFolderBuilder(IIterator<CRawFileInfo*>* files, const IIsClusterUsed* clusterUse,
                                   IDIRBuildCallback* callback, IStorageDev* device)
    : files_(files), clusterUse_(clusterUse), callback_(callback), device_(device) {}

std::wstring RawFolderBuilder::Text(int id) const {
  // The callback's text wins; an empty or missing one falls back to the built-in table.
  std::wstring text = callback_ ? callback_->LoadText(id) : std::wstring();
  return text.empty() ? LoadText(id) : text;
}

CFileNode* RawFolderBuilder::NewFolder(const std::wstring& name) const { return new CFileNode(FolderRecord(name)); }

bool RawFolderBuilder::Listed(const CRawFileInfo& info) const {
  // A zero size is what an unsized or failed carve leaves, so such files are never shown. The
  // table lookup below also guarantees that AddFile's FindByCode(...)->extension has an entry to
  // dereference.
  if (info.size == 0) return false;
  if (!GetScanOptions().IsRawTypeSelected(info.fileType)) return false;
  if (!GetFileTypeTable().FindByCode(info.fileType)) return false;
  return !clusterUse_ || !clusterUse_->IsClusterUsed(info.startSector);
}

CFileSystemNode* RawFolderBuilder::Build() {
  if (!GetScanOptions().recoverRawFiles) {
    done_ = true;
    return nullptr;
  }
  root_ = new CFileSystemNode(FolderRecord(Text(qm::text::kRawFiles)));
  root_->SetLocation(0, 1);
  root_->SetFileSystemType(FS_RAW);

  // Starts are gathered from every carved file, listed or not, so JoinPieces never takes another
  // carved file's first sector as a continuation.
  if (device_) {
    for (files_->First(); !files_->AtEnd(); files_->Next()) starts_.insert(files_->Current()->startSector);
  }
  if (callback_) {
    // The total counts files starting in space clusterUse_ reports unused; the size and type tests
    // of Listed come only in the listing loop.
    uint64_t total = 0;
    for (files_->First(); !files_->AtEnd(); files_->Next()) {
      if (!clusterUse_ || !clusterUse_->IsClusterUsed(files_->Current()->startSector)) ++total;
    }
    callback_->BeginStage(Text(qm::text::kDisposeRAWFiles), total);
  }
  bool cancelled = false;
  // Advance and the budget are consulted only after a listed file, so skipped files never end the
  // loop early.
  for (files_->First(); !files_->AtEnd(); files_->Next()) {
    if (callback_) callback_->Poll();
    const CRawFileInfo* info = files_->Current();
    if (!Listed(*info)) continue;
    AddFile(*info);
    // A cancel keeps what was built so far.
    cancelled = (callback_ && callback_->Advance(1) == -1) || qm::GetSearchBudget().Stopped();
    if (cancelled) break;
  }
  FinishNames();
  if (callback_) callback_->EndStage();
  // Pictures whose coded data breaks off are looked for in two pieces, a
  // stage of its own: the searches take longer than the listing.
  if (!cancelled && !broken_.empty()) {
    if (callback_) callback_->BeginStage(CountText(qm::text::kReassemblingFiles, broken_.size()), broken_.size());
    for (size_t i = 0; i < broken_.size(); ++i) {
      // Stopping here leaves the remaining broken files with their carved runs.
      if ((callback_ && callback_->SetProgress(i) == -1) || qm::GetSearchBudget().Stopped()) break;
      JoinPieces(broken_[i].first, broken_[i].second);
    }
    if (callback_) callback_->EndStage();
  }
  broken_.clear();
  done_ = true;
  return root_;
}

void RawFolderBuilder::AddFile(const CRawFileInfo& info) {
  const CFileTypeTable& table = GetFileTypeTable();
  // operator[] makes the TypeFolder on a type's first file; its folder is then created under the
  // root with the type's display name.
  TypeFolder& type = types_[info.fileType];
  if (!type.current) {
    type.current = NewFolder(table.DisplayName(info.fileType));
    root_->AddChild(type.current);
  }
  // count names the file and drives the range folders, and it also counts files that end up in a
  // camera folder, which is why range and type folders can be left empty and pruned later.
  ++type.count;

  auto record = std::make_unique<CRAWFileProperties>();
  record->SetFromRawInfo(info);
  record->SetAttributes(ATTR_ARCHIVE);
  record->SetName(FileName(type.count, table.FindByCode(info.fileType)->extension));
  // The info is stored by value; the record pointer is the object the node below takes over.
  if (info.codedDataBroken && device_) broken_.emplace_back(info, record.get());
  CFileNode* cameraFolder = device_ ? NameFromMetadata(info, record.get()) : nullptr;
  auto* node = new CFileNode(std::move(record));

  // The sub-folder of the next 300 is made with its first file, so a count
  // that ends on a multiple of 300 leaves no empty folder behind.
  if (type.count > kFilesPerFolder && (type.count - 1) % kFilesPerFolder == 0) {
    // Count 301 makes "301-600" and 601 makes "601-900"; counts such as 600 make none.
    type.current->AddChild(NewFolder(Range(type.count, type.count + kFilesPerFolder - 1)));
  }
  if (cameraFolder) {
    cameraFolder->AddChild(node);
  } else if (type.count <= kFilesPerFolder) {
    type.current->AddChild(node);
  } else {
    // The type folder's first child is taken as the range sub-folder made most recently.
    type.current->GetFirstChild()->AddChild(node);
  }

  if (type.count == kFilesPerFolder) {
    // The full folder becomes "1-300" inside a fresh folder of the type.
    CFileNode* full = type.current;
    RawRecord(full)->SetName(Range(1, kFilesPerFolder));
    root_->RemoveChild(full);
    type.current = NewFolder(table.DisplayName(info.fileType));
    root_->AddChild(type.current);
    type.current->AddChild(full);
  }
}

void RawFolderBuilder::JoinPieces(const CRawFileInfo& info, CRAWFileProperties* record) const {
  // Computed on the first call and reused for every later file.
  static const int32_t jpeg = GetFileTypeTable().CodeFromExtension(L"jpg");
  if (info.fileType != jpeg) return;
  qm::raw::JpegPieceSearch search;
  search.startSector = info.startSector;
  search.carvedSize = info.size;
  // The search is bounded by CarveLimit for this start sector.
  search.maxBytes = CarveLimit(device_, info.startSector);
  // The second piece starts on an allocation unit no file holds and where
  // no other carved file begins. Without a volume's clusters, units of 4 KiB.
  if (const auto* map = dynamic_cast<const CClusterUseBitMap*>(clusterUse_)) {
    search.unitBase = map->UnitBaseSector();
    search.unitSectors = map->SectorsPerCluster();
  }
  search.mayContinue = [this](uint64_t sector) {
    return (!clusterUse_ || !clusterUse_->IsClusterUsed(sector)) && !starts_.count(sector);
  };
  search.budget = &qm::GetSearchBudget();
  search.fileBytes = qm::SearchBudget::kFileBytes;
  search.cancelled = [this] { return qm::GetSearchBudget().Stopped() || (callback_ && callback_->Poll() == -1); };
  const qm::raw::JpegPieces pieces = qm::raw::FindJpegSecondPiece(device_, search);
  // Running out of budget is flagged and logged independently of whether a piece was still found.
  if (pieces.budgetReached) {
    record->SetState(static_cast<uint16_t>(record->GetState() | STATE_SEARCH_BUDGET));
    LogA(LOG_WARNING, "raw: %s at sector %llu not reassembled: search budget reached",
         WideToUtf8(record->GetName()).c_str(), static_cast<unsigned long long>(info.startSector));
  }
  // Nothing is joined when no second piece was found or the whole size fits in the first piece.
  if (!pieces.found || pieces.size <= pieces.firstSectors * kSectorSize) return;
  // Example: a size of 1,000,000 with 1000 first sectors leaves 488,000 bytes, rounded up to 954
  // sectors for the second run.
  const uint64_t rest = pieces.size - pieces.firstSectors * kSectorSize;
  record->SetPieces(pieces.size, DataRun{info.startSector, pieces.firstSectors},
                    DataRun{pieces.secondSector, (rest + kSectorSize - 1) / kSectorSize});
  // Whole now, even where the carved size had to be cut.
  record->SetState(static_cast<uint16_t>((record->GetState() & ~STATE_DAMAGED) | STATE_REASSEMBLED));
}

CFileNode* RawFolderBuilder::NameFromMetadata(const CRawFileInfo& info, CRAWFileProperties* record) {
  using namespace qm::raw;
  const MetadataKind kind = KindOfType(info.fileType);
  if (kind == MetadataKind::kNone) return nullptr;
  // The first and last 64 KiB, and for media files the movie or item
  // boxes they point to.
  CarvedBytes bytes(device_, info.startSector, std::min(info.size, CarveLimit(device_, info.startSector)));
  CarvedMetadata metadata;
  if (!ReadCarvedMetadata(info.fileType, bytes, &metadata)) return nullptr;
  // Only photos and clips get the capture time set.
  if (kind == MetadataKind::kPhotoOrClip) record->SetCaptureTime(metadata.captureTime);
  const MetadataName name =
      qm::raw::NameFromMetadata(metadata, kind, GetFileTypeTable().FindByCode(info.fileType)->extension);
  // Without a stem the file keeps its FILEnnn name and stays in its type folder.
  if (name.stem.empty()) return nullptr;

  // Two files of one name in one folder: the second gets " (2)", and on.
  std::wstring unique = name.stem + name.extension;
  // The key is the lower-cased folder, a slash and the name, so equal names in different folders
  // do not clash; a second IMG_1.jpg in one folder becomes IMG_1 (2).jpg, and a third becomes
  // IMG_1 (3).jpg.
  for (int n = 2; !metadataNames_.insert(Lower(name.folder + L"/" + unique)).second; ++n) {
    unique = name.stem + L" (" + std::to_wstring(n) + L")" + name.extension;
  }
  // The numbered name is kept as the carved name before the metadata name replaces it.
  record->SetCarvedName(record->GetName());
  record->SetName(unique);
  // With no folder the new name still applies, but the file stays in its type folder.
  if (name.folder.empty()) return nullptr;
  // The reference inserts a null entry the first time a folder name is seen, so each named folder
  // is created once under the root.
  CFileNode*& folder = cameraFolders_[name.folder];
  if (!folder) {
    folder = NewFolder(name.folder);
    root_->AddChild(folder);
  }
  return folder;
}

void RawFolderBuilder::FinishNames() {
  for (auto& [code, type] : types_) {
    // Counts up to 300 have no range sub-folders, and a multiple of 300 already has its last range
    // full. Example: 750 files give first = 601, so the newest sub-folder is named 601-750.
    if (type.count <= kFilesPerFolder || type.count % kFilesPerFolder == 0) continue;
    uint32_t first = type.count / kFilesPerFolder * kFilesPerFolder + 1;
    RawRecord(type.current->GetFirstChild())->SetName(Range(first, type.count));
  }
  // Only camera folders can leave type or range folders without files.
  if (!cameraFolders_.empty()) PruneEmptyFolders(root_);
}

CFileSystemNode* BuildRawFolder(IStorageDev* device, IIterator<CRawFileInfo*>* files, const IIsClusterUsed* clusterUse,
                                IDIRBuildCallback* callback, bool runOnThread) {
  if (!files) return nullptr;
  RawFolderBuilder builder(files, clusterUse, callback, device);
  if (!runOnThread) return builder.Build();
  CFileSystemNode* root = nullptr;
  // builder stays on this stack until RunOnWorkerAndPump returns, which the by-reference capture
  // needs; a false return gives null.
  if (!RunOnWorkerAndPump([&] { root = builder.Build(); })) return nullptr;
  return root;
}
