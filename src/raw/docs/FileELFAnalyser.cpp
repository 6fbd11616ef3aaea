/*
 * Recognizes ELF objects from their identification bytes, then sizes them by reading the file
 * header, both header tables and every entry they list. The size is the furthest byte any of them
 * reaches. Reader hides the class and byte order so each field takes one call, and Extend grows
 * the running end only when a range stays inside the carve limit. Any unreadable field or
 * out-of-range value rejects the file rather than cutting it short.
 */
#include "raw/docs/FileELFAnalyser.h"

#include <algorithm>
#include <cstring>

#include "raw/ByteWindowReader.h"
#include "raw/CarveLimit.h"

namespace {

constexpr uint64_t kEntriesMax = 65535;

// Reads in the byte order chosen by big and widens narrower values into a uint64_t, so every
// caller shares one type.
struct Reader {
  ByteWindowReader& r;
  bool big;
  bool wide;
  bool U16(uint64_t at, uint64_t* out) {
    uint16_t v;
    if (!(big ? r.Be16(at, &v) : r.Le16(at, &v))) return false;
    *out = v;
    return true;
  }
  bool U32(uint64_t at, uint64_t* out) {
    uint32_t v;
    if (!(big ? r.Be32(at, &v) : r.Le32(at, &v))) return false;
    *out = v;
    return true;
  }
  // An address or offset: 32 or 64 bits by the file's class.
  bool Word(uint64_t at, uint64_t* out) {
    if (!wide) return U32(at, out);
    return big ? r.Be64(at, out) : r.Le64(at, out);
  }
};

// Raises *end to cover [offset, offset + length). The check is written as a subtraction so it
// cannot overflow. It returns false, leaving *end untouched, when the range passes limit.
bool Extend(uint64_t* end, uint64_t offset, uint64_t length, uint64_t limit) {
  if (offset > limit || length > limit - offset) return false;
  *end = std::max(*end, offset + length);
  return true;
}

}  // namespace

void FileELFAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) { Register(list, {0x7F, 'E', 'L', 'F'}); }

int FileELFAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  // Class 1 or 2, byte order 1 or 2, version 1, padding zero.
  if (std::memcmp(sector, "\x7F" "ELF", 4) != 0 || sector[4] < 1 || sector[4] > 2 || sector[5] < 1 || sector[5] > 2 ||
      sector[6] != 1)
    return 0;
  // Bytes 7 and 8 are not checked; only the padding from byte 9 to 15 must be zero.
  for (int i = 9; i < 16; ++i) {
    if (sector[i] != 0) return 0;
  }
  record->fileType = qm::FILE_TYPE_ELF;
  return 1;
}

int FileELFAnalyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader window(device, record->startSector);
  const uint64_t limit = CarveLimit(device, record->startSector);
  uint8_t cls, order;
  if (!window.U8(4, &cls) || !window.U8(5, &order)) return 0;
  // CheckHeader has already limited both bytes to 1 or 2, so 2 means big-endian and 64-bit, and 1
  // means little-endian and 32-bit.
  Reader r{window, order == 2, cls == 2};
  const uint64_t w = r.wide ? 8 : 4;
  uint64_t phoff, shoff, phentsize, phnum, shentsize, shnum, headerSize;
  // These fields follow the entry point and the program and section table offsets, each w bytes
  // wide. For 64-bit files phoff is at 0x20, shoff at 0x28, the header size at 0x34, and the entry
  // sizes and counts at 0x36 to 0x3C.
  if (!r.Word(0x18 + w, &phoff) || !r.Word(0x18 + 2 * w, &shoff) || !r.U16(0x18 + 3 * w + 4, &headerSize) ||
      !r.U16(0x18 + 3 * w + 6, &phentsize) || !r.U16(0x18 + 3 * w + 8, &phnum) ||
      !r.U16(0x18 + 3 * w + 10, &shentsize) || !r.U16(0x18 + 3 * w + 12, &shnum))
    return 0;
  const uint64_t phMin = r.wide ? 56 : 32, shMin = r.wide ? 64 : 40;
  // The header must reach the end of the section count: 64 bytes for 64-bit, 50 for 32-bit.
  // Entries smaller than the standard sizes would put the offsets read below outside an entry.
  if (headerSize < 0x18 + 3 * w + 14 || (phnum && phentsize < phMin) || (shnum && shentsize < shMin)) return 0;
  if (phnum > kEntriesMax || shnum > kEntriesMax) return 0;

  uint64_t end = headerSize;
  // Counts and entry sizes are both 16-bit, so their product cannot overflow.
  if (phnum && !Extend(&end, phoff, phnum * phentsize, limit)) return 0;
  if (shnum && !Extend(&end, shoff, shnum * shentsize, limit)) return 0;
  for (uint64_t i = 0; i < phnum; ++i) {
    const uint64_t at = phoff + i * phentsize;
    uint64_t offset, fileSize;
    // 64-bit: type, flags, offset, ...; 32-bit: type, offset, ...
    const uint64_t offsetAt = r.wide ? at + 8 : at + 4;
    const uint64_t sizeAt = r.wide ? at + 32 : at + 16;
    if (!r.Word(offsetAt, &offset) || !r.Word(sizeAt, &fileSize)) return 0;
    // Segments with no file bytes are skipped; every other one must lie inside the limit.
    if (fileSize && !Extend(&end, offset, fileSize, limit)) return 0;
  }
  for (uint64_t i = 0; i < shnum; ++i) {
    const uint64_t at = shoff + i * shentsize;
    uint64_t type, offset, size;
    const uint64_t offsetAt = r.wide ? at + 24 : at + 16;
    const uint64_t sizeAt = r.wide ? at + 32 : at + 20;
    if (!r.U32(at + 4, &type) || !r.Word(offsetAt, &offset) || !r.Word(sizeAt, &size)) return 0;
    if (type == 0 || type == 8) continue;  // no bytes in the file (null, NOBITS)
    if (size && !Extend(&end, offset, size, limit)) return 0;
  }
  record->size = end;
  return 1;
}
