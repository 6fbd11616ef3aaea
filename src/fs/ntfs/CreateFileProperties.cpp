/*
 * Builds a CNTFSFileProperties from a FILE record view. Name, size, times and the directory flag
 * come from a $FILE_NAME, with the second preferred when it is in the Win32 namespace. Times and
 * four attribute bits are then taken from $STANDARD_INFORMATION, the deleted state from the
 * header, and the contents from the unnamed $DATA attributes. Every lookup goes through the view,
 * so attributes held in extension records count as well.
 */
#include "fs/ntfs/CreateFileProperties.h"

#include <vector>

#include "fs/ntfs/FileRecordView.h"
#include "fs/ntfs/NtfsAttribute.h"
#include "fs/ntfs/RunList.h"
#include "storage/IStorageDev.h"

namespace {

constexpr uint64_t kRootRecord = 5;
constexpr size_t kMaxNameLength = 260;
constexpr uint8_t kWin32NameSpace = 1;
// Only these bits are merged from $STANDARD_INFORMATION; the directory bit comes from $FILE_NAME
// alone.
constexpr uint16_t kKeptStandardAttributes = ATTR_READONLY | ATTR_HIDDEN | ATTR_SYSTEM | ATTR_ARCHIVE;

// The unnamed $DATA attributes decide the contents: a resident one gives
// the value inside its record; non-resident ones join their runs.
void ReadContents(FileRecordView& view, CNTFSFileProperties* file) {
  uint16_t attributes = file->GetAttributes();
  int64_t size = static_cast<int64_t>(file->GetSize());
  std::unique_ptr<CNoneResidentNTFSDataRunList> runs;
  uint64_t nextVcn = 0;
  FileRecordView::Found f;
  for (int i = 0; view.FindAttribute(NTFS_DATA, i, &f); ++i) {
    AttributeHeader h;
    if (!ReadAttributeHeader(f.attribute, &h) || h.nameLength != 0) continue;
    if (h.flags & kAttributeCompressed) attributes |= ATTR_COMPRESSED;
    if (h.flags & kAttributeEncrypted) attributes |= ATTR_ENCRYPTED;
    // The first usable resident unnamed $DATA wins outright: it discards any runs gathered so far
    // and ends the loop, and its value length becomes the size.
    if (h.nonResident == 0) {
      ByteSpan value;
      uint32_t valueOffset = 0;
      if (!ResidentValue(f.attribute, &value, &valueOffset)) continue;
      file->SetDataRunList(std::make_unique<CResidentNTFSDataRunList>(
          f.recordSector, static_cast<int32_t>(f.offset + valueOffset)));
      size = static_cast<int64_t>(value.size());
      runs.reset();
      break;
    }
    NonResidentHeader nr;
    if (!ReadNonResidentHeader(f.attribute, &nr)) continue;
    // The size is taken only from a piece starting at VCN 0, and only when that piece's size is
    // larger than the current one or the current size is not positive.
    if (nr.startVcn == 0 && (static_cast<int64_t>(nr.dataSize) > size || size <= 0)) {
      size = static_cast<int64_t>(nr.dataSize);
    }
    std::vector<DataRun> decoded;
    if (!DecodeRunList(RunListBytes(f.attribute), &decoded)) continue;
    if (decoded.empty()) continue;
    if (!runs) runs = std::make_unique<CNoneResidentNTFSDataRunList>();
    // A later piece that begins past the clusters so far leaves a hole.
    if (nr.startVcn > nextVcn) runs->AppendRun(DataRun{kSparseRunStart, nr.startVcn - nextVcn});
    for (const DataRun& r : decoded) runs->AppendRun(r);
    // Taking the larger value keeps an overlapping or out-of-order piece from moving nextVcn
    // backwards.
    nextVcn = std::max(nextVcn, nr.startVcn) + TotalClusters(decoded);
  }
  if (runs) file->SetDataRunList(std::move(runs));
  // A file flagged both compressed and encrypted keeps only the encrypted bit.
  if ((attributes & ATTR_COMPRESSED) && (attributes & ATTR_ENCRYPTED)) attributes &= ~ATTR_COMPRESSED;
  file->SetAttributes(attributes);
  file->SetSize(static_cast<uint64_t>(size));
}

}  // namespace

uint64_t ChooseParent(uint64_t first, bool hasFirst, uint64_t second, bool hasSecond) {
  if (hasSecond && second >= kRootRecord) return second;
  if (hasFirst && first >= kRootRecord) return first;
  return kUnknownRecord;
}

std::unique_ptr<CNTFSFileProperties> CreateFileProperties(FileRecordView& view, uint64_t* parent) {
  if (parent) *parent = kUnknownRecord;
  if (!view.IsValid()) return nullptr;
  FileNameInfo names[2];
  bool has[2] = {false, false};
  FileRecordView::Found f;
  for (int i = 0; i < 2; ++i) has[i] = view.FindAttribute(NTFS_FILE_NAME, i, &f) && ReadFileName(f.attribute, &names[i]);
  // When the second name is missing, the first is chosen regardless of its namespace.
  int chosen = has[1] && names[1].nameSpace == kWin32NameSpace ? 1 : 0;
  if (!has[chosen] || names[chosen].name.empty()) return nullptr;
  const FileNameInfo& fn = names[chosen];

  auto file = std::make_unique<CNTFSFileProperties>();
  // The name is cut to 260 UTF-16 units before it is converted.
  std::u16string name = fn.name.substr(0, kMaxNameLength);
  file->SetName(NtfsNameToWide(name));
  file->SetSize(fn.dataSize);
  file->SetAttributes((fn.flags & kFileNameDirectoryFlag) ? ATTR_DIRECTORY : 0);
  file->SetCreationTime(fn.creationTime);
  file->SetModificationTime(fn.modificationTime);
  file->SetAccessTime(fn.accessTime);
  if (parent) {
    *parent = ChooseParent(names[0].parent, has[0], names[1].parent, has[1]);
    // When neither parent reaches 5, the chosen name's own parent is used as it stands.
    if (*parent == kUnknownRecord) *parent = fn.parent;
  }

  StandardInformation si;
  if (view.FindAttribute(NTFS_STANDARD_INFORMATION, 0, &f) && ReadStandardInformation(f.attribute, &si)) {
    // $STANDARD_INFORMATION times replace those taken from $FILE_NAME.
    file->SetCreationTime(si.creationTime);
    file->SetModificationTime(si.modificationTime);
    file->SetAccessTime(si.accessTime);
    file->SetAttributes(file->GetAttributes() | (si.attributes & kKeptStandardAttributes));
  }
  if (!view.Header().InUse()) file->SetState(STATE_DELETED);
  // ReadContents runs after the attribute bits are set, so its compressed and encrypted bits are
  // merged with them.
  ReadContents(view, file.get());
  file->SetRecordSector(view.Sector());
  return file;
}

void CorrectSizeFromRuns(CNTFSFileProperties* file, uint32_t sectorsPerCluster) {
  // Only a size whose top bit is set is replaced. For example, 3 clusters of 8 sectors give 3 * 8
  // * 512 = 12288 bytes.
  if (static_cast<int64_t>(file->GetSize()) >= 0) return;
  IDataRunList* runs = file->GetDataRunList();
  if (!runs || runs->IsResident()) return;
  uint64_t clusters = 0;
  for (const DataRun& r : runs->Runs()) clusters += r.count;
  file->SetSize(clusters * sectorsPerCluster * kSectorSize);
}
