#include "raw/docs/FileXZAnalyser.h"

#include <zlib.h>

#include <cstring>

#include "raw/ByteWindowReader.h"
#include "raw/CarveLimit.h"

namespace {

constexpr uint8_t kMagic[6] = {0xFD, '7', 'z', 'X', 'Z', 0x00};
constexpr uint64_t kIndexMax = 256u << 10;  // read in one window

uint32_t Crc32(const uint8_t* bytes, size_t length) {
  return static_cast<uint32_t>(crc32(0L, bytes, static_cast<uInt>(length)));
}

// A variable-length integer of the index: 7 bits a byte, at most 9 bytes.
bool ReadVli(ByteWindowReader& reader, uint64_t* position, uint64_t end, uint64_t* out) {
  uint64_t value = 0;
  for (int i = 0; i < 9 && *position < end; ++i) {
    uint8_t b;
    if (!reader.U8((*position)++, &b)) return false;
    value |= uint64_t{b & 0x7Fu} << (7 * i);
    if (!(b & 0x80)) {
      *out = value;
      return true;
    }
  }
  return false;
}

// The index of backwardSize bytes before the footer at footer: its records'
// unpadded sizes, each rounded up to four bytes, must fill the space from
// the stream header's end to the index exactly.
bool IndexMatches(ByteWindowReader& reader, uint64_t footer, uint64_t backwardSize) {
  if (backwardSize > footer - 12) return false;
  const uint64_t index = footer - backwardSize;
  const uint8_t* bytes = reader.ByteAt(index, backwardSize);
  if (!bytes || bytes[0] != 0) return false;
  if (Crc32(bytes, backwardSize - 4) != ByteSpan(bytes, backwardSize).Le32At(backwardSize - 4)) return false;
  uint64_t position = index + 1, records = 0, blocks = 0;
  const uint64_t end = footer - 4;
  if (!ReadVli(reader, &position, end, &records)) return false;
  for (uint64_t i = 0; i < records; ++i) {
    uint64_t unpadded = 0, uncompressed = 0;
    if (!ReadVli(reader, &position, end, &unpadded) || !ReadVli(reader, &position, end, &uncompressed)) return false;
    if (unpadded == 0 || unpadded > index) return false;
    blocks += (unpadded + 3) & ~3ull;
    if (blocks > index) return false;
  }
  return 12 + blocks == index;
}

}  // namespace

void FileXZAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) {
  Register(list, {0xFD, '7', 'z', 'X', 'Z', 0x00});
}

int FileXZAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  // Stream flags: a zero byte, then the check type (0 to 15).
  if (std::memcmp(sector, kMagic, 6) != 0 || sector[6] != 0 || sector[7] > 0x0F) return 0;
  if (Crc32(sector + 6, 2) != ByteSpan(sector, 12).Le32At(8)) return 0;
  record->fileType = qm::FILE_TYPE_XZ;
  return 1;
}

int FileXZAnalyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader reader(device, record->startSector);
  const uint64_t limit = CarveLimit(device, record->startSector);
  uint8_t flags[2];
  const uint8_t* head = reader.ByteAt(6, 2);
  if (!head) return 0;
  std::memcpy(flags, head, 2);
  // Everything in a stream is a multiple of four bytes long, so its footer's
  // magic "YZ" ends at a multiple of four.
  for (uint64_t from = 12; from + 12 <= limit;) {
    const int64_t found = reader.Find("YZ", 2, from, limit);
    if (found < 0) return 0;
    const uint64_t magic = static_cast<uint64_t>(found);
    from = magic + 1;
    if ((magic + 2) % 4 != 0 || magic < 12 + 10) continue;
    const uint64_t footer = magic - 10;
    const uint8_t* f = reader.ByteAt(footer, 12);
    if (!f || std::memcmp(f + 8, flags, 2) != 0 || Crc32(f + 4, 6) != ByteSpan(f, 12).Le32At(0)) continue;
    const uint64_t backwardSize = (uint64_t{ByteSpan(f, 12).Le32At(4)} + 1) * 4;
    if (backwardSize > kIndexMax || !IndexMatches(reader, footer, backwardSize)) continue;
    record->size = footer + 12;
    return 1;
  }
  return 0;
}
