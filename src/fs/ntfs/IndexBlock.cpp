/*
 * Recognises an INDX block and finds the record that owns it. The header fields are range-checked,
 * the update sequence is applied to a local copy, and then every entry must carry the same parent
 * reference, which becomes the owner. IsIndexBlock and GetIndexOwner wrap ReadIndexBlock and keep
 * only what they need.
 */
#include "fs/ntfs/IndexBlock.h"

#include <algorithm>
#include <cstring>

#include "fs/ntfs/NtfsAttribute.h"
#include "fs/ntfs/UpdateSequence.h"
#include "storage/ByteSpan.h"
#include "storage/IStorageDev.h"

namespace {

constexpr size_t kIndexHeaderOffset = 24;
constexpr uint32_t kLastEntry = 0x02;

}  // namespace

bool ReadIndexBlock(const uint8_t* bytes, size_t length, IndexBlockInfo* info) {
  // No more than kIndexBlockBytes are examined, however long the input is.
  ByteSpan in(bytes, std::min(length, kIndexBlockBytes));
  if (!in.Equals(0, "INDX", 4) || !in.Has(0, 40)) return false;
  uint32_t entriesOffset = in.Le32At(24);
  uint32_t inUse = in.Le32At(28);
  uint32_t allocated = in.Le32At(32);
  if (allocated > in.size() || allocated < inUse) return false;
  uint16_t usaOffset = in.Le16At(4);
  uint16_t usaCount = in.Le16At(6);
  if (usaCount == 0 || usaCount > 16 || size_t{usaCount} - 1 > in.size() / kSectorSize) return false;
  // Allocated 4056 with entries offset 40 gives 4096 / 512 + 1 = 9, so the update sequence count
  // must be 9.
  if ((uint64_t{allocated} + entriesOffset) / kSectorSize + 1 != usaCount) return false;
  if (usaOffset < 40 || usaOffset > 256) return false;

  uint8_t copy[kIndexBlockBytes];
  std::memcpy(copy, in.data(), in.size());
  // Unlike the FILE test, an update sequence that fails to apply rejects the block.
  if (!ApplyFixups(copy, in.size())) return false;
  ByteSpan block(copy, in.size());

  // Entries lie in the part of the block in use.
  ByteSpan entries = block.Slice(kIndexHeaderOffset, inUse);
  if (entries.empty() && inUse != 0) return false;
  size_t pos = entriesOffset;
  bool haveParent = false;
  uint64_t parent = 0;
  for (;;) {
    uint16_t entryLength = 0;
    uint32_t flags = 0;
    if (!entries.Le16(pos + 8, &entryLength) || !entries.Le32(pos + 12, &flags)) return false;
    // The last-entry flag ends the walk before that entry's length is checked.
    if (flags & kLastEntry) break;
    if (entryLength == 0 || !entries.Has(pos, entryLength)) return false;
    uint16_t keyLength = entries.Le16At(pos + 10);
    uint64_t entryParent = 0;
    // The key must hold at least the eight-byte parent reference at 16 and fit in the entry.
    if (keyLength < 8 || size_t{keyLength} + 16 > entryLength || !entries.Le64(pos + 16, &entryParent)) return false;
    if (haveParent && entryParent != parent) return false;
    parent = entryParent;
    haveParent = true;
    pos += entryLength;
  }
  // A block holding only the last entry has no parent and is rejected.
  if (!haveParent) return false;
  info->owner = parent & kRecordNumberMask;
  info->vcn = block.Le64At(16);
  return true;
}

bool IsIndexBlock(const uint8_t* bytes, size_t length) {
  IndexBlockInfo info;
  return ReadIndexBlock(bytes, length, &info);
}

uint64_t GetIndexOwner(const uint8_t* bytes, size_t length) {
  IndexBlockInfo info;
  // All ones stands for "not an index block".
  return ReadIndexBlock(bytes, length, &info) ? info.owner : ~0ull;
}
