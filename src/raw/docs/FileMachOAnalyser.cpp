/*
 * Recognizes Mach-O binaries, thin or universal, by their magic, and sizes them by the furthest
 * byte reached by any header, load command or table they point at. KindOf sorts out the magic and
 * byte order, and Reader reads fields relative to a thin file's base. End collects ranges against
 * the carve limit, and ThinEnd walks one thin file's load commands. For universal files,
 * ComputeSize takes the end from the architecture table and requires each listed architecture to
 * parse as a thin file.
 */
#include "raw/docs/FileMachOAnalyser.h"

#include <algorithm>
#include <cstring>

#include "raw/ByteWindowReader.h"
#include "raw/CarveLimit.h"

namespace {

constexpr uint32_t kCommandsMax = 4096;
constexpr uint32_t kArchitecturesMax = 32;

enum class Kind { None, Thin32, Thin64, Universal };

// The magic in the file's byte order: little-endian (x86, ARM) or
// big-endian (PowerPC); universal headers are always big-endian.
Kind KindOf(const uint8_t* b, bool* big) {
  static const uint8_t kLe32[4] = {0xCE, 0xFA, 0xED, 0xFE}, kLe64[4] = {0xCF, 0xFA, 0xED, 0xFE};
  static const uint8_t kBe32[4] = {0xFE, 0xED, 0xFA, 0xCE}, kBe64[4] = {0xFE, 0xED, 0xFA, 0xCF};
  static const uint8_t kFat[4] = {0xCA, 0xFE, 0xBA, 0xBE};
  *big = false;
  // Little-endian magics are tried first with big left false; every later outcome, Universal and
  // None included, leaves big true.
  if (std::memcmp(b, kLe32, 4) == 0) return Kind::Thin32;
  if (std::memcmp(b, kLe64, 4) == 0) return Kind::Thin64;
  *big = true;
  if (std::memcmp(b, kBe32, 4) == 0) return Kind::Thin32;
  if (std::memcmp(b, kBe64, 4) == 0) return Kind::Thin64;
  if (std::memcmp(b, kFat, 4) == 0) return Kind::Universal;
  return Kind::None;
}

// Adds base to every offset, so a thin file inside a universal one is read with offsets counted
// from its own start. 32-bit values are widened to uint64_t.
struct Reader {
  ByteWindowReader& r;
  uint64_t base;
  bool big;
  bool U32(uint64_t at, uint64_t* out) {
    uint32_t v;
    if (!(big ? r.Be32(base + at, &v) : r.Le32(base + at, &v))) return false;
    *out = v;
    return true;
  }
  bool U64(uint64_t at, uint64_t* out) { return big ? r.Be64(base + at, out) : r.Le64(base + at, out); }
};

class End {
public:
  explicit End(uint64_t limit) : limit_(limit) {}
  // Adds the range [offset, offset + count * unit); false past the limit.
  bool Add(uint64_t offset, uint64_t count, uint64_t unit = 1) {
    // An empty range is accepted whatever its offset.
    if (count == 0) return true;
    // The division keeps count * unit from overflowing, and the subtraction keeps offset + count *
    // unit from overflowing. For example, with limit 1000, ten 8-byte entries at 920 reach exactly
    // 1000 and pass; at 921 they fail.
    if (count > limit_ / unit || offset > limit_ - count * unit) return false;
    end_ = std::max(end_, offset + count * unit);
    return true;
  }
  uint64_t Value() const { return end_; }

private:
  uint64_t limit_;
  uint64_t end_ = 0;
};

// A thin Mach-O file at base; its end counted from base, or 0.
uint64_t ThinEnd(ByteWindowReader& window, uint64_t base, uint64_t limit) {
  const uint8_t* magic = window.ByteAt(base, 4);
  bool big = false;
  if (!magic) return 0;
  const Kind kind = KindOf(magic, &big);
  if (kind != Kind::Thin32 && kind != Kind::Thin64) return 0;
  const bool wide = kind == Kind::Thin64;
  Reader r{window, base, big};
  uint64_t commands, commandBytes;
  // The command count sits at 16 and the total command bytes at 20 in both widths. Zero commands
  // or more than 4096 reject the file.
  if (!r.U32(16, &commands) || !r.U32(20, &commandBytes) || commands == 0 || commands > kCommandsMax) return 0;
  // The 64-bit header carries one more 4-byte word.
  const uint64_t header = wide ? 32 : 28;
  End end(limit);
  // The header and the whole command area come first. For example, a 64-bit header with 1000
  // command bytes sets the end to at least 1032.
  if (!end.Add(0, header + commandBytes)) return 0;
  uint64_t at = header;
  for (uint64_t i = 0; i < commands; ++i) {
    uint64_t command, size;
    // Each command starts with its type and total size. A size below 8 or not a multiple of 4
    // rejects the file.
    if (!r.U32(at, &command) || !r.U32(at + 4, &size) || size < 8 || size % 4 != 0) return 0;
    // A command must lie inside the command area the header declared.
    if (at + size > header + commandBytes) return 0;
    uint64_t a = 0, b = 0, c = 0, d = 0;
    switch (command) {
      case 0x1:    // segment
      case 0x19: {  // 64-bit segment
        const bool segment64 = command == 0x19;
        uint64_t fileOffset, fileSize, sections;
        const bool ok = segment64
                            ? r.U64(at + 40, &fileOffset) && r.U64(at + 48, &fileSize) && r.U32(at + 64, &sections)
                            : r.U32(at + 32, &fileOffset) && r.U32(at + 36, &fileSize) && r.U32(at + 48, &sections);
        if (!ok || !end.Add(fileOffset, fileSize)) return 0;
        // Section records follow the segment command's fixed part, starting 72 or 56 bytes in and
        // 80 or 68 bytes each.
        const uint64_t first = at + (segment64 ? 72 : 56), stride = segment64 ? 80 : 68;
        // The section records must fit inside this command's own size.
        if (sections > (size - (first - at)) / stride) return 0;
        for (uint64_t s = 0; s < sections; ++s) {
          const uint64_t sec = first + s * stride;
          uint64_t secSize, offset, relocations, relocationCount, flags;
          const bool read = (segment64 ? r.U64(sec + 40, &secSize) : r.U32(sec + 36, &secSize)) &&
                            r.U32(sec + (segment64 ? 48 : 40), &offset) &&
                            r.U32(sec + (segment64 ? 56 : 48), &relocations) &&
                            r.U32(sec + (segment64 ? 60 : 52), &relocationCount) &&
                            r.U32(sec + (segment64 ? 64 : 56), &flags);
          if (!read) return 0;
          const uint64_t type = flags & 0xFF;
          // Sections of these types are treated as holding no file bytes, and a zero offset
          // likewise adds nothing; their relocations are still counted.
          const bool zeroFill = type == 0x1 || type == 0xC || type == 0x12;
          if (!zeroFill && offset && !end.Add(offset, secSize)) return 0;
          // Relocation entries are 8 bytes each.
          if (!end.Add(relocations, relocationCount, 8)) return 0;
        }
        break;
      }
      case 0x2:  // symbol table: symbols, then strings
        if (!r.U32(at + 8, &a) || !r.U32(at + 12, &b) || !r.U32(at + 16, &c) || !r.U32(at + 20, &d)) return 0;
        // Symbol entries are 16 bytes in 64-bit files and 12 in 32-bit ones; the string table is
        // counted in bytes.
        if (!end.Add(a, b, wide ? 16 : 12) || !end.Add(c, d)) return 0;
        break;
      case 0xB:  // dynamic symbol table: indirect symbols and relocations
        // Indirect symbol entries are 4 bytes; both relocation tables read next have 8-byte
        // entries.
        if (!r.U32(at + 56, &a) || !r.U32(at + 60, &b) || !end.Add(a, b, 4)) return 0;
        if (!r.U32(at + 64, &a) || !r.U32(at + 68, &b) || !end.Add(a, b, 8)) return 0;
        if (!r.U32(at + 72, &a) || !r.U32(at + 76, &b) || !end.Add(a, b, 8)) return 0;
        break;
      case 0x22:
      case 0x80000022:  // dyld information: five offset and size pairs
        for (uint64_t k = 0; k < 5; ++k) {
          if (!r.U32(at + 8 + k * 8, &a) || !r.U32(at + 12 + k * 8, &b) || !end.Add(a, b)) return 0;
        }
        break;
      case 0x1D: case 0x1E: case 0x26: case 0x29: case 0x2B: case 0x2E: case 0x80000033: case 0x80000034:
        // link-edit data: code signature, function starts, fixups, ...
        if (!r.U32(at + 8, &a) || !r.U32(at + 12, &b) || !end.Add(a, b)) return 0;
        break;
      // Other commands add nothing, and the walk moves on by their size.
      default:
        break;
    }
    at += size;
  }
  // Counted from base, so for an architecture this is its own length, not its end in the universal
  // file.
  return end.Value();
}

}  // namespace

void FileMachOAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) {
  Register(list, {0xCE, 0xFA, 0xED, 0xFE});
  Register(list, {0xCF, 0xFA, 0xED, 0xFE});
  Register(list, {0xFE, 0xED, 0xFA, 0xCE});
  Register(list, {0xFE, 0xED, 0xFA, 0xCF});
  Register(list, {0xCA, 0xFE, 0xBA, 0xBE});
}

int FileMachOAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  bool big = false;
  const Kind kind = KindOf(sector, &big);
  if (kind == Kind::None) return 0;
  if (kind == Kind::Universal) {
    // Java class files share the magic; their version makes a count far
    // above any number of architectures.
    const uint32_t count = ByteSpan(sector, 8).Be32At(4);
    if (count == 0 || count > kArchitecturesMax) return 0;
  }
  record->fileType = qm::FILE_TYPE_MACHO;
  return 1;
}

int FileMachOAnalyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader reader(device, record->startSector);
  const uint64_t limit = CarveLimit(device, record->startSector);
  const uint8_t* magic = reader.ByteAt(0, 8);
  bool big = false;
  if (!magic) return 0;
  // Thin files are sized by ThinEnd from offset 0, and zero means the file is rejected.
  if (KindOf(magic, &big) != Kind::Universal) {
    record->size = ThinEnd(reader, 0, limit);
    return record->size > 0;
  }
  // Universal: 20-byte entries (cpu type, subtype, offset, size, alignment),
  // each architecture a thin Mach-O file of its own.
  uint32_t count;
  if (!reader.Be32(4, &count) || count == 0 || count > kArchitecturesMax) return 0;
  End end(limit);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t offset, size;
    // The entries start at offset 8, and each 20-byte entry has its offset at +8 and its size at
    // +12.
    if (!reader.Be32(8 + i * 20 + 8, &offset) || !reader.Be32(8 + i * 20 + 12, &size)) return 0;
    // An architecture must start after the table, so with a count of 2 it must be at offset 48 or
    // later. For example, offset 16384 and size 50000 give an end of at least 66384.
    if (offset < 8 + count * 20 || !end.Add(offset, size)) return 0;
    // Only success is checked here: the table's size, not ThinEnd's result, decides the end.
    if (ThinEnd(reader, offset, limit - offset) == 0) return 0;
  }
  record->size = end.Value();
  return 1;
}
