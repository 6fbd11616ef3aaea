/*
 * Recognises Windows PE images by their DOS header and the "PE" signature it points to, then sizes
 * them from the headers alone. Every region the headers place in the file widens a running end
 * offset. Extend keeps each region inside the carve limit. A field that cannot be read, or a
 * region that runs past the limit, rejects the whole file.
 */
#include "raw/docs/FilePEAnalyser.h"

#include <algorithm>
#include <cstring>

#include "raw/ByteWindowReader.h"
#include "raw/CarveLimit.h"

namespace {

constexpr uint32_t kNewHeaderMax = 0x10000;
constexpr uint32_t kSectionsMax = 96;

// Moves *end out to offset + length and fails when the region passes limit, tested so the sum
// cannot overflow: with limit 1000, offset 900 and length 200, 200 exceeds 100 and the region is
// refused.
bool Extend(uint64_t* end, uint64_t offset, uint64_t length, uint64_t limit) {
  if (offset > limit || length > limit - offset) return false;
  *end = std::max(*end, offset + length);
  return true;
}

}  // namespace

void FilePEAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) { Register(list, "MZ"); }

int FilePEAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  ByteSpan s(sector, 512);
  if (!s.Equals(0, "MZ", 2)) return 0;
  const uint32_t pe = s.Le32At(0x3C);
  // The PE header itself may stand beyond the first sector; where it is
  // within it, it must be there.
  if (pe < 0x40 || pe >= kNewHeaderMax || pe % 8 != 0) return 0;
  if (pe + 4 <= 512 && !s.Equals(pe, "PE\0\0", 4)) return 0;
  record->fileType = qm::FILE_TYPE_EXE;
  return 1;
}

int FilePEAnalyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader r(device, record->startSector);
  const uint64_t limit = CarveLimit(device, record->startSector);
  uint32_t pe;
  if (!r.Le32(0x3C, &pe)) return 0;
  const uint8_t* sig = r.ByteAt(pe, 4);
  if (!sig || std::memcmp(sig, "PE\0\0", 4) != 0) return 0;
  const uint64_t coff = uint64_t{pe} + 4;
  uint16_t sections, optionalSize, magic;
  uint32_t symbols, symbolCount, headersSize;
  if (!r.Le16(coff + 2, &sections) || !r.Le32(coff + 8, &symbols) || !r.Le32(coff + 12, &symbolCount) ||
      !r.Le16(coff + 16, &optionalSize) || !r.Le16(coff + 20, &magic))
    return 0;
  // 0x10B and 0x20B are the PE32 and PE32+ optional-header magics; the section count and the magic
  // must both pass before any offset derived from them is used.
  if (sections == 0 || sections > kSectionsMax || (magic != 0x10B && magic != 0x20B)) return 0;
  const uint64_t optional = coff + 20;
  if (!r.Le32(optional + 60, &headersSize)) return 0;
  const uint64_t table = optional + optionalSize;
  uint64_t end = 0;
  // The headers run from 0 to the larger of SizeOfHeaders and the end of the section table, whose
  // entries are 40 bytes each.
  if (!Extend(&end, 0, std::max<uint64_t>(headersSize, table + uint64_t{sections} * 40), limit)) return 0;
  for (uint32_t i = 0; i < sections; ++i) {
    uint32_t rawSize, rawOffset;
    if (!r.Le32(table + i * 40 + 16, &rawSize) || !r.Le32(table + i * 40 + 20, &rawOffset)) return 0;
    // Sections with no raw data take no file space and are skipped, whatever their offset.
    if (rawSize && !Extend(&end, rawOffset, rawSize, limit)) return 0;
  }
  if (symbols && symbolCount) {
    // COFF symbols are 18 bytes each; the string table follows them and starts with its own 4-byte
    // length, so at least 4 bytes are counted.
    const uint64_t strings = uint64_t{symbols} + uint64_t{symbolCount} * 18;
    uint32_t stringSize;
    if (!r.Le32(strings, &stringSize) || !Extend(&end, strings, std::max<uint32_t>(stringSize, 4), limit)) return 0;
  }
  // The certificate table (data directory 4) gives a file offset, not an
  // address in memory.
  const uint64_t directories = optional + (magic == 0x20B ? 112 : 96);
  uint32_t count;
  // Entry 4 is used only when the header declares more than four directories and the entry lies
  // before the section table; a missing, unreadable or zero entry leaves end as it is.
  if (r.Le32(directories - 4, &count) && count > 4 && directories + 5 * 8 <= table) {
    uint32_t certOffset, certSize;
    if (r.Le32(directories + 32, &certOffset) && r.Le32(directories + 36, &certSize) && certOffset && certSize &&
        !Extend(&end, certOffset, certSize, limit))
      return 0;
  }
  record->size = end;
  return 1;
}
