// FILE records: recognition with the attribute walk, the header fields,
// attribute lookup, and system files known by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "storage/ByteSpan.h"

constexpr size_t kFileRecordBytes = 1024;
constexpr size_t kFileRecordSectors = 2;
// The most the engine hands a record test: 16 sectors.
constexpr size_t kRecordLookahead = 8192;

constexpr uint16_t kRecordInUse = 0x01;
constexpr uint16_t kRecordIsDirectory = 0x02;

// True when bytes begin a FILE record whose attributes walk correctly; the
// update sequence is applied for the test only (a mismatch does not fail
// it). The bytes are not changed.
bool IsFileRecord(const uint8_t* bytes, size_t length);

struct FileRecordHeader {
  uint16_t updateSequenceOffset = 0;
  uint16_t updateSequenceCount = 0;
  uint64_t lsn = 0;
  uint16_t firstAttribute = 0;
  uint16_t flags = 0;
  uint64_t baseRecord = 0;
  bool hasNumber = false;  // the newer header layout carries it at 44
  uint32_t number = 0;

  bool InUse() const { return (flags & kRecordInUse) != 0; }
  bool IsDirectory() const { return (flags & kRecordIsDirectory) != 0; }
  bool IsExtension() const { return baseRecord != 0; }
};

FileRecordHeader ReadFileRecordHeader(ByteSpan record);

// The bytes of record that belong to the record itself: the sectors its
// update sequence covers, at least 1024, at most what record holds.
ByteSpan FileRecordBytes(ByteSpan record);

// One attribute found in a record: its bytes and its offset in the record.
struct AttributeRef {
  ByteSpan bytes;
  size_t offset = 0;
};

// Walks the attributes of a record (update sequence already applied) in
// order, stopping at the end marker or at an attribute that does not fit.
class AttributeWalker {
public:
  explicit AttributeWalker(ByteSpan record);
  bool Next(AttributeRef* out);

private:
  ByteSpan record_;
  size_t offset_;
  bool done_ = false;
};

// The index-th attribute (from 0) of the given type in this record alone.
bool FindAttribute(ByteSpan record, uint32_t type, int index, AttributeRef* out);

enum : int { kNotSystemFile = -1, kUsnJournalNumber = -2 };

// The fixed record number of a system file recognised by name (hidden and
// system in $STANDARD_INFORMATION, first $FILE_NAME from the table), -2
// for "$UsnJrnl", else -1.
int GetSystemFileNumber(ByteSpan record);
bool IsSystemFile(ByteSpan record, const std::u16string& name);
