/*
 * Reads the $ATTRIBUTE_LIST of a record and turns it into the numbers of the other records that
 * hold the file's attributes. A resident list is used in place. A non-resident list is first read
 * cluster by cluster from the device into a buffer of its data size. The entries are then walked
 * in order, and the walk stops at the first entry shorter than the entry header, so a zero length
 * cannot make it loop forever.
 */
#include "fs/ntfs/AttributeList.h"

#include <algorithm>

#include "fs/ntfs/FileRecordView.h"
#include "fs/ntfs/NtfsAttribute.h"
#include "fs/ntfs/RunList.h"
#include "storage/IStorageDev.h"

namespace {

// Lists longer than this are not followed.
constexpr uint64_t kMaxListBytes = 256 * 1024;
// An entry is read only while 26 bytes remain, which covers its length at 4 and its eight-byte
// record reference at 16; a declared length below this ends the walk.
constexpr size_t kEntryHeader = 26;

bool ReadNonResidentList(ByteSpan attribute, IStorageDev* device, uint64_t volumeStart, uint32_t spc,
                         std::vector<uint8_t>* out) {
  NonResidentHeader nr;
  std::vector<DataRun> runs;
  if (!device || spc == 0 || !ReadNonResidentHeader(attribute, &nr) || nr.dataSize > kMaxListBytes ||
      !DecodeRunList(RunListBytes(attribute), &runs)) {
    return false;
  }
  const uint64_t clusterBytes = uint64_t{spc} * kSectorSize;
  out->assign(static_cast<size_t>(nr.dataSize), 0);
  uint64_t at = 0;
  for (const DataRun& r : runs) {
    if (at >= nr.dataSize) break;
    // Bounds each run before its buffer is allocated. With 8 sectors per cluster, clusterBytes is
    // 4096 and a run may span at most (262144 + 4096) / 4096 = 65 clusters.
    if (r.count > (kMaxListBytes + clusterBytes) / clusterBytes) return false;
    std::vector<uint8_t> clusters(r.count * clusterBytes, 0);
    // Sparse runs are not read, so their part of the list stays zero.
    if (r.start != kSparseRunStart) device->ReadSectors(clusters.data(), volumeStart + r.start * spc, r.count * spc);
    uint64_t n = std::min<uint64_t>(clusters.size(), nr.dataSize - at);
    std::copy_n(clusters.begin(), n, out->begin() + static_cast<ptrdiff_t>(at));
    at += n;
  }
  return true;
}

}  // namespace

std::vector<uint64_t> ReadAttributeListRecords(FileRecordView& view, uint64_t ownNumber, IStorageDev* device,
                                               uint64_t volumeStart, uint32_t sectorsPerCluster) {
  std::vector<uint64_t> numbers;
  FileRecordView::Found f;
  AttributeHeader h;
  if (!view.FindAttribute(NTFS_ATTRIBUTE_LIST, 0, &f) || !ReadAttributeHeader(f.attribute, &h)) return numbers;
  std::vector<uint8_t> nonResident;
  ByteSpan list;
  if (h.nonResident == 0) {
    if (!ResidentValue(f.attribute, &list)) return numbers;
  } else {
    if (!ReadNonResidentList(f.attribute, device, volumeStart, sectorsPerCluster, &nonResident)) return numbers;
    list = ByteSpan(nonResident.data(), nonResident.size());
  }
  for (size_t at = 0; list.Has(at, kEntryHeader);) {
    uint16_t length = list.Le16At(at + 4);
    if (length < kEntryHeader) break;
    // Only the record-number bits of the reference are kept; the record's own number and repeats
    // are dropped, and first-seen order is preserved.
    uint64_t number = list.Le64At(at + 16) & kRecordNumberMask;
    if (number != ownNumber && std::find(numbers.begin(), numbers.end(), number) == numbers.end()) {
      numbers.push_back(number);
    }
    at += length;
  }
  return numbers;
}
