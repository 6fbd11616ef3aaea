/*
 * Recognises and reads NTFS FILE records. IsFileRecord checks the signature and header ranges,
 * applies the update sequence to a private copy, and requires every attribute to pass
 * AttributeIsSound. AttributeWalker and FindAttribute do the lenient walk used once a record is
 * accepted, and they stop quietly where the strict walk would fail. System files are recognised by
 * a hidden and system $STANDARD_INFORMATION and by a first $FILE_NAME found in a fixed table.
 */
#include "fs/ntfs/FileRecord.h"

#include <algorithm>
#include <cstring>

#include "fs/ntfs/NtfsAttribute.h"
#include "fs/ntfs/RunList.h"
#include "fs/ntfs/UpdateSequence.h"
#include "storage/IStorageDev.h"

namespace {

// Attributes start below this offset of a 1024-byte record.
constexpr size_t kWalkLimit = 1016;

bool AttributeIsSound(const AttributeRef& a) {
  AttributeHeader h;
  ReadAttributeHeader(a.bytes, &h);
  // An attribute shorter than its own header would lend its fields from
  // the next one.
  if (h.nonResident == 0) {
    // The resident header is 24 bytes long, and the value must fit within the attribute. Length 72
    // with value offset 24 and value length 48 fits; a value length of 49 does not.
    if (h.length < 24) return false;
    uint32_t valueLength = a.bytes.Le32At(16);
    uint16_t valueOffset = a.bytes.Le16At(20);
    if (uint64_t{h.length} < uint64_t{valueOffset} + valueLength) return false;
  } else {
    // The non-resident header is 64 bytes long, and the run list must start inside the attribute.
    // A $DATA run list must also pass IsRunListAccepted.
    if (h.length < 64) return false;
    uint16_t runListOffset = a.bytes.Le16At(32);
    if (h.length < runListOffset) return false;
    if (h.type == NTFS_DATA && !IsRunListAccepted(RunListBytes(a.bytes))) return false;
  }
  if (h.type == NTFS_FILE_NAME) {
    FileNameInfo fn;
    // A $FILE_NAME must be resident and parse, and its name must hold no forbidden character.
    if (h.nonResident != 0 || !ReadFileName(a.bytes, &fn)) return false;
    if (HasForbiddenNameCharacter(fn.name)) return false;
  }
  return true;
}

// The walk of the FILE test: every attribute up to the end must be sound.
bool WalkIsSound(ByteSpan record) {
  // The walk starts at the first-attribute offset stored at byte 20 of the header.
  size_t offset = record.Le16At(20);
  while (offset < kWalkLimit) {
    uint32_t type = 0;
    if (record.Le32(offset, &type) && type == NTFS_END_OF_ATTRIBUTES) return true;
    if (!record.Has(offset, 16)) return false;
    uint32_t length = record.Le32At(offset + 4);
    // A zero length ends the walk as sound rather than repeating the same offset.
    if (length == 0) return true;
    if (!record.Has(offset, length)) return false;
    if (!AttributeIsSound(AttributeRef{record.Slice(offset, length), offset})) return false;
    offset += length;
  }
  return true;
}

}  // namespace

ByteSpan FileRecordBytes(ByteSpan record) {
  size_t count = record.Le16At(6);
  // For example, count 3 covers 2 sectors (1024 bytes) and count 5 covers 2048. Count 0 or 1
  // covers nothing, so 1024 is used; the result never exceeds the bytes given.
  size_t covered = count > 1 ? (count - 1) * kSectorSize : 0;
  size_t size = std::max(covered, kFileRecordBytes);
  return ByteSpan(record.data(), std::min(size, record.size()));
}

bool IsFileRecord(const uint8_t* bytes, size_t length) {
  ByteSpan in(bytes, length);
  if (!in.Equals(0, "FILE", 4)) return false;
  uint16_t count = 0, offset = 0;
  if (!in.Le16(6, &count) || !in.Le16(4, &offset)) return false;
  // At most 16 update sequence entries, and the sectors they cover must fit in length.
  if (count > 16) return false;
  if (count > 0 && size_t{count} - 1 > length / kSectorSize) return false;
  // The update sequence offset must lie between 42 and 256.
  if (offset <= 41 || offset > 256) return false;
  // Test a copy, so the caller's bytes stay as they are.
  uint8_t copy[kRecordLookahead];
  size_t n = std::min(length, sizeof(copy));
  std::memcpy(copy, bytes, n);
  ApplyFixups(copy, n);
  return WalkIsSound(FileRecordBytes(ByteSpan(copy, n)));
}

FileRecordHeader ReadFileRecordHeader(ByteSpan r) {
  FileRecordHeader h;
  h.updateSequenceOffset = r.Le16At(4);
  h.updateSequenceCount = r.Le16At(6);
  h.lsn = r.Le64At(8);
  h.firstAttribute = r.Le16At(20);
  h.flags = r.Le16At(22);
  h.baseRecord = r.Le64At(32);
  // The number is trusted only when the update sequence starts at 48 or later and the two bytes at
  // 42 are zero.
  h.hasNumber = h.updateSequenceOffset >= 48 && r.Le16At(42) == 0 && r.Has(44, 4);
  h.number = h.hasNumber ? r.Le32At(44) : 0;
  return h;
}

AttributeWalker::AttributeWalker(ByteSpan record) : record_(FileRecordBytes(record)), offset_(record.Le16At(20)) {}

bool AttributeWalker::Next(AttributeRef* out) {
  // Once a stop condition is met, done_ keeps every later call returning false.
  if (done_ || offset_ >= kWalkLimit) return false;
  uint32_t type = 0, length = 0;
  if (!record_.Le32(offset_, &type) || type == NTFS_END_OF_ATTRIBUTES || !record_.Has(offset_, 16) ||
      !record_.Le32(offset_ + 4, &length) || length == 0 || !record_.Has(offset_, length)) {
    done_ = true;
    return false;
  }
  *out = AttributeRef{record_.Slice(offset_, length), offset_};
  offset_ += length;
  return true;
}

bool FindAttribute(ByteSpan record, uint32_t type, int index, AttributeRef* out) {
  AttributeWalker walker(record);
  AttributeRef a;
  while (walker.Next(&a)) {
    // The index counts down only on attributes of the wanted type.
    if (a.bytes.Le32At(0) == type && index-- == 0) {
      *out = a;
      return true;
    }
  }
  return false;
}

namespace {

struct SystemFile {
  const char16_t* name;
  int number;
};

constexpr SystemFile kSystemFiles[] = {
    {u"$MFT", 0},     {u"$MFTMirr", 1}, {u"$LogFile", 2}, {u"$Volume", 3},   {u"$AttrDef", 4},
    {u".", 5},        {u"$Bitmap", 6},  {u"$Boot", 7},    {u"$BadClus", 8},  {u"$Secure", 9},
    {u"$UpCase", 10}, {u"$Extend", 11}, {u"$Quota", 32},  {u"$ObjId", 33},   {u"$Reparse", 34},
    {u"$UsnJrnl", kUsnJournalNumber},
};

// The first $FILE_NAME's name when the record is hidden and system.
bool SystemFileName(ByteSpan record, std::u16string* name) {
  AttributeRef si, fn;
  StandardInformation info;
  FileNameInfo fileName;
  if (!FindAttribute(record, NTFS_STANDARD_INFORMATION, 0, &si) || !ReadStandardInformation(si.bytes, &info)) {
    return false;
  }
  // Both the hidden (0x02) and system (0x04) bits must be set.
  if ((info.attributes & 0x06) != 0x06) return false;
  if (!FindAttribute(record, NTFS_FILE_NAME, 0, &fn) || !ReadFileName(fn.bytes, &fileName)) return false;
  *name = std::move(fileName.name);
  return true;
}

}  // namespace

int GetSystemFileNumber(ByteSpan record) {
  std::u16string name;
  if (!SystemFileName(record, &name)) return kNotSystemFile;
  for (const SystemFile& f : kSystemFiles) {
    // The first name in the table that matches decides the number; "." maps to record 5.
    if (name == f.name) return f.number;
  }
  return kNotSystemFile;
}

bool IsSystemFile(ByteSpan record, const std::u16string& name) {
  std::u16string found;
  return SystemFileName(record, &found) && found == name;
}
