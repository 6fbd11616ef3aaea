/*
 * Reopens a found file's FILE record from the disk and reads values out of it: resident file
 * contents and the $EFS stream. Both readers open the record through OpenFileRecord, pick the
 * attribute with FindAttribute and copy into the caller's buffer; *length is set only on success.
 * The CFileNode overloads refuse file-system roots and forward the node's record, and the $EFS one
 * also takes the node's location.
 */
#include "fs/ntfs/SingleRecordReaders.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "fs/FileNode.h"
#include "fs/ntfs/NTFSFileProperties.h"
#include "fs/ntfs/NtfsAttribute.h"
#include "fs/ntfs/RunList.h"
#include "storage/IStorageDev.h"

namespace {

constexpr uint64_t kReadSectors = 16;

// A field of the $EFS run list wider than this makes the read fail.
constexpr unsigned kEfsMaxFieldBytes = 8;

// Copies the value of a resident attribute when it fits.
bool CopyResident(ByteSpan attribute, uint8_t* buffer, size_t capacity, size_t* length) {
  ByteSpan value;
  if (!ResidentValue(attribute, &value) || value.size() > capacity) return false;
  std::memcpy(buffer, value.data(), value.size());
  *length = value.size();
  return true;
}

}  // namespace

std::unique_ptr<FileRecordView> OpenFileRecord(const IFileProperties* file, IStorageDev* device) {
  auto* ntfs = dynamic_cast<const CNTFSFileProperties*>(file);
  // dynamic_cast gives null for properties that are not NTFS, so those and folders get no view.
  if (!ntfs || !device || ntfs->IsDirectory()) return nullptr;
  std::vector<uint8_t> bytes(kReadSectors * kSectorSize, 0);
  device->ReadSectors(bytes.data(), ntfs->GetRecordSector(), kReadSectors);
  auto view = std::make_unique<FileRecordView>(std::move(bytes), ntfs->GetRecordSector(), device,
                                               ntfs->GetExtensionSectors());
  if (!view->IsValid()) return nullptr;
  return view;
}

std::unique_ptr<FileRecordView> OpenFileRecord(const CFileNode* node, IStorageDev* device) {
  if (!node || node->IsFileSystemRoot()) return nullptr;
  return OpenFileRecord(node->GetRecord(), device);
}

bool ReadResidentData(const IFileProperties* file, IStorageDev* device, uint8_t* buffer, size_t capacity,
                      size_t* length) {
  std::unique_ptr<FileRecordView> view = OpenFileRecord(file, device);
  if (!view) return false;
  FileRecordView::Found f;
  for (int i = 0; view->FindAttribute(NTFS_DATA, i, &f); ++i) {
    AttributeHeader h;
    if (!ReadAttributeHeader(f.attribute, &h) || h.nameLength != 0) continue;
    // Only the first unnamed $DATA counts: a non-resident one ends the search instead of moving
    // on.
    if (h.nonResident != 0) return false;
    return CopyResident(f.attribute, buffer, capacity, length);
  }
  return false;
}

bool ReadResidentData(const CFileNode* node, IStorageDev* device, uint8_t* buffer, size_t capacity, size_t* length) {
  if (!node || node->IsFileSystemRoot()) return false;
  return ReadResidentData(node->GetRecord(), device, buffer, capacity, length);
}

bool ReadEfsStream(const IFileProperties* file, IStorageDev* device, uint64_t baseSector, uint32_t sectorsPerCluster,
                   uint8_t* buffer, size_t capacity, size_t* length) {
  std::unique_ptr<FileRecordView> view = OpenFileRecord(file, device);
  FileRecordView::Found f;
  if (!view || !view->FindAttribute(NTFS_LOGGED_UTILITY_STREAM, 0, &f)) return false;
  AttributeHeader h;
  if (!ReadAttributeHeader(f.attribute, &h)) return false;
  uint64_t expected = 0;
  size_t got = 0;
  if (h.nonResident == 0) {
    if (!CopyResident(f.attribute, buffer, capacity, &got)) return false;
    expected = got;
  } else {
    NonResidentHeader nr;
    std::vector<DataRun> runs;
    if (sectorsPerCluster == 0 || !ReadNonResidentHeader(f.attribute, &nr) ||
        !DecodeRunList(RunListBytes(f.attribute), &runs, kEfsMaxFieldBytes)) {
      return false;
    }
    const uint64_t clusterBytes = uint64_t{sectorsPerCluster} * kSectorSize;
    for (const DataRun& r : runs) {
      // Stops at the first run that would not fit: with capacity 4096 and one-sector clusters at
      // most 8 clusters fit, so a 9-cluster run ends the loop.
      if (r.count > (capacity - got) / clusterBytes) break;
      uint64_t bytes = r.count * clusterBytes;
      // Sparse runs have no clusters on disk and read as zeros.
      if (r.start == kSparseRunStart) {
        std::memset(buffer + got, 0, bytes);
      } else if (!device->ReadSectors(buffer + got, baseSector + r.start * sectorsPerCluster,
                                      r.count * sectorsPerCluster)) {
        break;
      }
      got += bytes;
    }
    // A stream cut short by the buffer or by a failed read is of no use.
    if (got < std::min(nr.initializedSize, nr.dataSize)) return false;
    // Bytes past the initialized size are dropped, while the expected head is the full data size.
    // Example: data and initialized size 1200 with three 512-byte clusters read gives 1536,
    // trimmed to 1200, and the first 8 bytes must read 1200.
    got = static_cast<size_t>(std::min<uint64_t>(nr.initializedSize, got));
    expected = nr.dataSize;
  }
  uint64_t head = 0;
  // The stream's first 8 bytes, little-endian, must equal its size; fewer than 8 bytes copied also
  // fails.
  if (!ByteSpan(buffer, got).Le64(0, &head) || head != expected) return false;
  *length = got;
  return true;
}

bool ReadEfsStream(const CFileNode* node, IStorageDev* device, uint8_t* buffer, size_t capacity, size_t* length) {
  uint64_t base = 0;
  int sectorsPerUnit = 0;
  // GetLocation gives the volume's base sector and sectors per unit; a non-positive unit is
  // refused before the unsigned cast.
  if (!node || node->IsFileSystemRoot() || !node->GetLocation(&base, &sectorsPerUnit) || sectorsPerUnit <= 0) {
    return false;
  }
  return ReadEfsStream(node->GetRecord(), device, base, static_cast<uint32_t>(sectorsPerUnit), buffer, capacity,
                       length);
}
