/*
 * Reads TIFF directories and their values in the byte order chosen at construction, from either a
 * ByteWindowReader or a fixed span, so the same code parses a first sector and a whole carved
 * file. Bytes is the one gate every read passes through; it returns null for anything out of
 * reach, and the readers built on it turn that into false. FindTag searches a few IFDs with
 * partial reads for typing, while Extent walks the whole IFD tree under depth, chain and budget
 * caps to find where the file's data ends.
 */
#include "raw/images/TiffStructure.h"

#include <algorithm>
#include <cstring>

#include "raw/ByteWindowReader.h"

namespace {

// Most IFDs followed along one next-IFD chain before the walk stops.
constexpr int kMaxChain = 16;
// Deepest level of child IFDs followed; Extent starts at depth 1.
constexpr int kMaxDepth = 5;
// IFDs one extent walk visits at most: sub-IFD tables can fan out.
constexpr int kWalkBudget = 256;
// Entry counts above this make an IFD unreadable in walks and in FindTag, well below the 65535 a
// 16-bit count allows.
constexpr size_t kMaxWalkEntries = 4096;

}  // namespace

// Linear scan; with duplicate tags the first entry wins.
const TiffEntry* FindTiffEntry(const std::vector<TiffEntry>& ifd, uint16_t tag) {
  for (const TiffEntry& e : ifd) {
    if (e.tag == tag) return &e;
  }
  return nullptr;
}

// b needs at least four readable bytes; bigEndian is written only on a match.
bool TiffHeader(const uint8_t* b, bool* bigEndian) {
  if (b[0] == 'I' && b[1] == 'I' && b[2] == '*' && b[3] == 0) {
    *bigEndian = false;
    return true;
  }
  if (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && b[3] == '*') {
    *bigEndian = true;
    return true;
  }
  return false;
}

bool TiffVariantHeader(const uint8_t* b, bool* bigEndian) {
  // Plain headers are tried first, so the variant checks see only the camera magics.
  if (TiffHeader(b, bigEndian)) return true;
  if (b[0] == 'I' && b[1] == 'I' && ((b[2] == 'R' && (b[3] == 'O' || b[3] == 'S')) || (b[2] == 'U' && b[3] == 0))) {
    *bigEndian = false;
    return true;
  }
  if (b[0] == 'M' && b[1] == 'M' && b[2] == 'O' && b[3] == 'R') {
    *bigEndian = true;
    return true;
  }
  return false;
}

const uint8_t* TiffStructure::Bytes(uint64_t offset, size_t length) {
  if (reader_) return reader_->ByteAt(offset, length);
  // Checking offset against the size first keeps the cast to size_t from truncating a large 64-bit
  // offset into one that Has would accept.
  if (offset > bytes_.size() || !bytes_.Has(static_cast<size_t>(offset), length)) return nullptr;
  return bytes_.data() + offset;
}

bool TiffStructure::U16(uint64_t offset, uint16_t* out) {
  const uint8_t* p = Bytes(offset, 2);
  if (!p) return false;
  ByteSpan s(p, 2);
  return bigEndian_ ? s.Be16(0, out) : s.Le16(0, out);
}

bool TiffStructure::U32(uint64_t offset, uint32_t* out) {
  const uint8_t* p = Bytes(offset, 4);
  if (!p) return false;
  ByteSpan s(p, 4);
  return bigEndian_ ? s.Be32(0, out) : s.Le32(0, out);
}

bool TiffStructure::ReadIfd(uint64_t offset, size_t maxEntries, std::vector<TiffEntry>* entries, uint32_t* next,
                            bool partial) {
  entries->clear();
  *next = 0;
  uint16_t count;
  // count is checked before any entry is read, so an oversized table costs one read.
  if (!U16(offset, &count) || count > maxEntries) return false;
  for (uint16_t i = 0; i < count; ++i) {
    TiffEntry e;
    // Entries follow the 2-byte count, 12 bytes each: an IFD at 8 with 3 entries has them at 10,
    // 22 and 34, and its next-IFD offset at 46.
    e.at = offset + 2 + uint64_t{i} * 12;
    // An entry's value field must be readable too.
    if (!U16(e.at, &e.tag) || !U16(e.at + 2, &e.type) || !U32(e.at + 4, &e.count) || !Bytes(e.at + 8, 4)) {
      // With partial, the entries read so far are kept and next stays 0; without it the whole IFD
      // is rejected.
      return partial;
    }
    entries->push_back(e);
  }
  // A missing next-IFD field fails a full read but not a partial one.
  return U32(offset + 2 + uint64_t{count} * 12, next) || partial;
}

uint64_t TiffStructure::ValueBytes(const TiffEntry& e) {
  // Indexed by the entry's type; a type past the table's end gives 0, so its values count as
  // fitting inside the entry. The 64-bit product cannot overflow.
  static const uint8_t kSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 0, 0, 8, 8, 8};
  uint8_t size = e.type < sizeof(kSizes) ? kSizes[e.type] : 0;
  return uint64_t{size} * e.count;
}

bool TiffStructure::ValueOffset(const TiffEntry& e, uint64_t* out) {
  // Four bytes or fewer live in the entry's own value field at at + 8; larger values lie at the
  // 32-bit offset stored there.
  if (ValueBytes(e) <= 4) {
    *out = e.at + 8;
    return true;
  }
  uint32_t offset;
  if (!U32(e.at + 8, &offset)) return false;
  *out = offset;
  return true;
}

bool TiffStructure::Value(const TiffEntry& e, uint32_t index, uint32_t* out) {
  // index is checked against count so reads stay within the declared values; each type is then
  // read at its own width from base.
  if (index >= e.count) return false;
  uint64_t base;
  if (!ValueOffset(e, &base)) return false;
  switch (e.type) {
    case 1: {  // BYTE
      const uint8_t* p = Bytes(base + index, 1);
      if (!p) return false;
      *out = *p;
      return true;
    }
    case 3: {  // SHORT
      uint16_t v;
      if (!U16(base + uint64_t{index} * 2, &v)) return false;
      *out = v;
      return true;
    }
    case 4:    // LONG
    case 13:   // IFD
      return U32(base + uint64_t{index} * 4, out);
    // Any other type fails, so callers get no number from it.
    default:
      return false;
  }
}

bool TiffStructure::Text(const TiffEntry& e, std::string* out) {
  uint64_t base;
  if (e.type != 2 || !ValueOffset(e, &base)) return false;
  out->clear();
  // At most 64 bytes are read. An unreadable byte fails the call and leaves out partly filled. A
  // NUL ends the text early, so the result may be empty.
  uint32_t length = std::min<uint32_t>(e.count, 64);
  for (uint32_t i = 0; i < length; ++i) {
    const uint8_t* p = Bytes(base + i, 1);
    if (!p) return false;
    if (*p == 0) break;
    out->push_back(static_cast<char>(*p));
  }
  return true;
}

bool TiffStructure::FindTag(uint16_t tag, TiffEntry* out) {
  uint32_t first, next, exif;
  std::vector<TiffEntry> ifd;
  // Partial reads let this work on the first sector alone, where an IFD may run past the bytes at
  // hand.
  if (!FirstIfd(&first) || !ReadIfd(first, kMaxWalkEntries, &ifd, &next, true)) return false;
  if (const TiffEntry* e = FindTiffEntry(ifd, tag)) {
    *out = *e;
    return true;
  }
  std::vector<TiffEntry> other;
  uint32_t ignored;
  const TiffEntry* exifEntry = FindTiffEntry(ifd, TIFF_EXIF_IFD);
  // other is reused below; ReadIfd clears it before each read.
  if (exifEntry && Value(*exifEntry, 0, &exif) && ReadIfd(exif, kMaxWalkEntries, &other, &ignored, true)) {
    if (const TiffEntry* e = FindTiffEntry(other, tag)) {
      *out = *e;
      return true;
    }
  }
  // Only one step along the chain: IFDs after the second are not searched.
  if (next != 0 && ReadIfd(next, kMaxWalkEntries, &other, &ignored, true)) {
    if (const TiffEntry* e = FindTiffEntry(other, tag)) {
      *out = *e;
      return true;
    }
  }
  return false;
}

// Pairs the i-th offset with the i-th length and raises end to offset + length; with sum, it also
// adds each length. Offsets {100, 5000} with lengths {4000, 300} give end 5300 and sum 4300. The
// first unreadable value stops the pass.
void TiffStructure::PairEnds(const std::vector<TiffEntry>& ifd, uint16_t offsetsTag, uint16_t lengthsTag,
                             uint32_t maxTable, uint64_t* end, uint64_t* sum) {
  const TiffEntry* offsets = FindTiffEntry(ifd, offsetsTag);
  const TiffEntry* lengths = FindTiffEntry(ifd, lengthsTag);
  if (!offsets || !lengths) return;
  // The shorter table and maxTable bound the pairs read.
  uint32_t n = std::min({offsets->count, lengths->count, maxTable});
  // Each pair spends one unit of valueBudget_, which no call resets, so it caps this object's
  // table reads in total.
  for (uint32_t i = 0; i < n && valueBudget_ > 0; ++i, --valueBudget_) {
    uint32_t offset, length;
    if (!Value(*offsets, i, &offset) || !Value(*lengths, i, &length)) return;
    *end = std::max(*end, uint64_t{offset} + length);
    if (sum) *sum += length;
  }
}

// Missing strip tags leave both results 0; the return value is always true.
bool TiffStructure::StripSpan(const std::vector<TiffEntry>& ifd, uint32_t maxTable, uint64_t* sum, uint64_t* end) {
  *sum = 0;
  *end = 0;
  PairEnds(ifd, TIFF_STRIP_OFFSETS, TIFF_STRIP_BYTE_COUNTS, maxTable, end, sum);
  return true;
}

void TiffStructure::WalkChain(uint32_t offset, int depth, uint32_t maxTable, uint64_t* end) {
  // Depth counts from 1 at the first IFD; children of a level-5 IFD are not visited.
  if (depth > kMaxDepth) return;
  std::vector<TiffEntry> ifd;
  for (int k = 0; k < kMaxChain && offset != 0 && budget_ > 0; ++k) {
    --budget_;
    uint32_t next;
    // A full, non-partial read: an IFD that cannot be read whole ends this chain here, keeping
    // what was found before.
    if (!ReadIfd(offset, kMaxWalkEntries, &ifd, &next)) return;
    *end = std::max(*end, uint64_t{offset} + 2 + ifd.size() * 12 + 4);
    for (const TiffEntry& e : ifd) {
      uint64_t bytes = ValueBytes(e);
      uint64_t at;
      // Values too large for their entry extend end to their last byte.
      if (bytes > 4 && ValueOffset(e, &at)) *end = std::max(*end, at + bytes);
    }
    PairEnds(ifd, TIFF_STRIP_OFFSETS, TIFF_STRIP_BYTE_COUNTS, maxTable, end, nullptr);
    PairEnds(ifd, TIFF_TILE_OFFSETS, TIFF_TILE_BYTE_COUNTS, maxTable, end, nullptr);
    // The JPEG preview and the SR2 sub-IFD are single offset and length pairs, hence a table limit
    // of 1.
    PairEnds(ifd, TIFF_JPEG_OFFSET, TIFF_JPEG_LENGTH, 1, end, nullptr);
    PairEnds(ifd, TIFF_SR2_SUB_IFD_OFFSET, TIFF_SR2_SUB_IFD_LENGTH, 1, end, nullptr);
    for (const TiffEntry& e : ifd) {
      uint32_t child;
      // The DNG private tag is followed only when its entry is a single LONG or IFD value.
      const bool pointer = (e.type == 4 || e.type == 13) && e.count == 1;
      if (e.tag == TIFF_SUB_IFDS) {
        uint32_t n = std::min(e.count, maxTable);
        // Each SubIFDs offset starts its own chain one level down; a zero offset ends that chain
        // at once without using budget_.
        for (uint32_t i = 0; i < n && valueBudget_ > 0 && Value(e, i, &child); ++i, --valueBudget_) {
          WalkChain(child, depth + 1, maxTable, end);
        }
      } else if ((e.tag == TIFF_EXIF_IFD || e.tag == TIFF_KODAK_IFD || e.tag == TIFF_GPS_IFD ||
                  e.tag == TIFF_INTEROP_IFD || (e.tag == TIFF_DNG_PRIVATE && pointer)) &&
                 Value(e, 0, &child)) {
        WalkChain(child, depth + 1, maxTable, end);
      }
    }
    // Children are walked before the next IFD, so a wide tree can use up budget_ before the
    // chain's later IFDs.
    offset = next;
  }
}

uint64_t TiffStructure::Extent(uint32_t firstIfd, uint32_t maxTable) {
  uint64_t end = 0;
  // budget_ is reset on every call, valueBudget_ is not. An unreadable first IFD leaves end 0,
  // which ComputeSize treats as failure.
  budget_ = kWalkBudget;
  WalkChain(firstIfd, 1, maxTable, &end);
  return end;
}
