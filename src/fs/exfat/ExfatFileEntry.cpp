/*
 * Validates and decodes one exFAT entry set. The file entry gives the secondary count, and the
 * stream extension gives the name length, first cluster and lengths. The name entries follow it.
 * The 16-bit SetChecksum over the whole set must match the stored one, and a deleted set is tested
 * again after its in-use bits are restored.
 */
#include "fs/exfat/ExfatFileEntry.h"

#include <vector>

namespace qm::exfat {

namespace {

constexpr uint8_t kMinSecondaries = 2;  // a stream extension and one name entry
constexpr uint8_t kMaxSecondaries = 18;
constexpr size_t kNameUnitsPerEntry = 15;
// Secondary entries other than the stream and names (vendor extensions)
// have the type-category bit (0x40) set.
constexpr uint8_t kSecondaryCategory = 0x40;

// A zero tenMs offset marks a timestamp with no 10-ms field, as the access time has.
ExfatTimestamp TimestampAt(ByteSpan file, size_t packed, size_t tenMs, size_t offset) {
  ExfatTimestamp t;
  t.packed = file.Le32At(packed);
  t.tenMs = tenMs ? file.U8At(tenMs) : 0;
  t.utcOffset = file.U8At(offset);
  return t;
}

}  // namespace

uint16_t ExfatSetChecksum(ByteSpan set) {
  uint16_t sum = 0;
  for (size_t i = 0; i < set.size(); ++i) {
    // Bytes 2 and 3 hold the stored checksum itself.
    if (i == 2 || i == 3) continue;
    sum = static_cast<uint16_t>(((sum & 1) ? 0x8000u : 0u) + (sum >> 1) + set.data()[i]);
  }
  return sum;
}

size_t ReadExfatFileEntry(ByteSpan directory, size_t offset, ExfatFileEntry* out) {
  const ByteSpan file = directory.Slice(offset, kExfatEntrySize);
  if (file.empty()) return 0;
  const uint8_t type = file.U8At(0);
  if ((type | kExfatInUse) != EXFAT_ENTRY_FILE) return 0;
  const uint8_t inUse = type & kExfatInUse;
  const uint8_t secondaries = file.U8At(1);
  if (secondaries < kMinSecondaries || secondaries > kMaxSecondaries) return 0;
  // Two secondaries give 96 bytes and eighteen give 608, the largest set.
  const size_t length = (size_t{secondaries} + 1) * kExfatEntrySize;
  const ByteSpan set = directory.Slice(offset, length);
  if (set.empty()) return 0;

  const ByteSpan stream = set.Slice(kExfatEntrySize, kExfatEntrySize);
  // The stream entry must share the file entry's in-use bit: 0xC0 when in use, 0x40 when deleted.
  if (stream.U8At(0) != ((EXFAT_ENTRY_STREAM & ~kExfatInUse) | inUse)) return 0;
  const uint8_t nameLength = stream.U8At(3);
  // A 20-unit name needs two name entries at 15 units each, so the set needs at least three
  // secondaries.
  const size_t nameEntries = (size_t{nameLength} + kNameUnitsPerEntry - 1) / kNameUnitsPerEntry;
  if (nameLength == 0 || nameEntries > size_t{secondaries} - 1) return 0;
  for (size_t i = 2; i <= secondaries; ++i) {
    const uint8_t t = set.U8At(i * kExfatEntrySize);
    if ((t & kExfatInUse) != inUse) return 0;
    // The entries right after the stream must be names, and any beyond them must carry the
    // category bit.
    if (i < 2 + nameEntries ? (t | kExfatInUse) != EXFAT_ENTRY_NAME : (t & kSecondaryCategory) == 0) return 0;
  }
  // Deleting a file clears the in-use bits and leaves the checksum as it
  // was: a deleted set is checked as it was while in use.
  const uint16_t stored = file.Le16At(2);
  if (ExfatSetChecksum(set) != stored) {
    if (inUse) return 0;
    std::vector<uint8_t> restored(set.data(), set.data() + set.size());
    for (size_t at = 0; at < restored.size(); at += kExfatEntrySize) restored[at] |= kExfatInUse;
    if (ExfatSetChecksum(ByteSpan(restored.data(), restored.size())) != stored) return 0;
  }

  ExfatFileEntry e;
  e.deleted = inUse == 0;
  e.attributes = file.Le16At(4);
  e.created = TimestampAt(file, 8, 20, 22);
  e.modified = TimestampAt(file, 12, 21, 23);
  e.accessed = TimestampAt(file, 16, 0, 24);
  e.streamFlags = stream.U8At(1);
  e.nameHash = stream.Le16At(4);
  e.validDataLength = stream.Le64At(8);
  e.firstCluster = stream.Le32At(20);
  e.dataLength = stream.Le64At(24);
  if (e.validDataLength > e.dataLength) return 0;
  e.name.reserve(nameLength);
  for (size_t i = 0; i < nameLength; ++i) {
    // Unit 17 lies in the second name entry (set entry 3), at byte 102: 3*32 + 2 + 2*2.
    const size_t at = (2 + i / kNameUnitsPerEntry) * kExfatEntrySize + 2 + (i % kNameUnitsPerEntry) * 2;
    const char16_t unit = static_cast<char16_t>(set.Le16At(at));
    if (unit == 0) return 0;
    e.name.push_back(unit);
  }
  *out = std::move(e);
  // The returned span lets the caller step over the whole set at once.
  return length;
}

}  // namespace qm::exfat
