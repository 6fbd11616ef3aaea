/*
 * Reduces one FILE record view to the facts the sweep keeps: header fields, the first file name,
 * the first usable unnamed data stream, the index allocation runs and the owner number found in
 * the index root. An attribute that fails to parse is skipped and leaves its defaults.
 */
#include "fs/ntfs/ScannedFileRecord.h"

#include "fs/ntfs/FileRecordView.h"
#include "fs/ntfs/NtfsAttribute.h"
#include "fs/ntfs/RunList.h"

namespace {

constexpr uint32_t kLastEntry = 0x02;

// The parent named by the first entry with a key in an $INDEX_ROOT value.
uint64_t IndexRootOwner(ByteSpan attribute) {
  ByteSpan value;
  if (!ResidentValue(attribute, &value)) return ~0ull;
  // The index header follows the 16-byte root header.
  ByteSpan header = value.From(16);
  uint32_t entriesOffset = header.Le32At(0);
  uint32_t inUse = header.Le32At(4);
  // Entry offsets count from the index header, and the entries are cut to its in-use size, so
  // reads past it fail.
  ByteSpan entries = header.Slice(0, inUse);
  size_t pos = entriesOffset;
  // The walk stops after 64 entries or at a zero length, so a damaged chain cannot loop; a
  // last-entry flag ends it with no key.
  for (int guard = 0; guard < 64; ++guard) {
    uint16_t length = 0;
    uint32_t flags = 0;
    if (!entries.Le16(pos + 8, &length) || !entries.Le32(pos + 12, &flags)) return ~0ull;
    if (flags & kLastEntry) return ~0ull;
    uint16_t keyLength = entries.Le16At(pos + 10);
    uint64_t parent = 0;
    // The key starts with the parent reference, and only its low 48 bits, the record number, are
    // kept.
    if (keyLength >= 8 && entries.Le64(pos + 16, &parent)) return parent & kRecordNumberMask;
    if (length == 0) return ~0ull;
    pos += length;
  }
  return ~0ull;
}

}  // namespace

ScannedFileRecord ReadScannedFileRecord(FileRecordView& view) {
  ScannedFileRecord r;
  FileRecordHeader h = view.Header();
  r.extension = h.IsExtension();
  r.directory = h.IsDirectory();
  r.lsn = h.lsn;
  if (h.hasNumber) r.headerNumber = h.number;
  r.systemNumber = GetSystemFileNumber(view.Record());

  FileRecordView::Found f;
  FileNameInfo fn;
  if (view.FindAttribute(NTFS_FILE_NAME, 0, &f) && ReadFileName(f.attribute, &fn)) r.firstName = fn.name;

  for (int i = 0; view.FindAttribute(NTFS_DATA, i, &f); ++i) {
    AttributeHeader ah;
    if (!ReadAttributeHeader(f.attribute, &ah) || ah.nameLength != 0) continue;
    if (ah.nonResident == 0) {
      ByteSpan value;
      if (!ResidentValue(f.attribute, &value)) continue;
      r.hasData = true;
      r.dataResident = true;
      r.dataSize = value.size();
      break;
    }
    NonResidentHeader nr;
    // A non-resident piece that does not start at VCN 0 is skipped, and the search goes on.
    if (!ReadNonResidentHeader(f.attribute, &nr) || nr.startVcn != 0) continue;
    r.hasData = true;
    r.dataSize = nr.dataSize;
    // hasData stays true even when the run list is refused, and runs decoded before the failure
    // remain.
    r.dataRunsAccepted = DecodeRunList(RunListBytes(f.attribute), &r.dataRuns);
    break;
  }

  if (view.FindAttribute(NTFS_INDEX_ALLOCATION, 0, &f)) {
    AttributeHeader ah;
    NonResidentHeader nr;
    if (ReadAttributeHeader(f.attribute, &ah) && ah.nonResident != 0 && ReadNonResidentHeader(f.attribute, &nr) &&
        DecodeRunList(RunListBytes(f.attribute), &r.indexRuns)) {
      r.hasIndexAllocation = true;
      r.indexInitializedSize = nr.initializedSize;
    }
  }
  if (view.FindAttribute(NTFS_INDEX_ROOT, 0, &f)) r.indexRootOwner = IndexRootOwner(f.attribute);
  return r;
}
