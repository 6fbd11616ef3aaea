/*
 * Recognizes FIT files by their header length, protocol byte and ".FIT" tag, and sizes them from
 * the data length in the header. CrcStep serves both methods: CheckHeader uses it on the optional
 * header CRC, and ComputeSize runs it over the header and records to confirm the file CRC before
 * accepting the size.
 */
#include "raw/docs/FileFITAnalyser.h"

#include <algorithm>
#include <cstring>

#include "raw/ByteWindowReader.h"
#include "raw/CarveLimit.h"

namespace {

// CRC-16 with the reflected polynomial A001, four bits at a time.
uint16_t CrcStep(uint16_t crc, uint8_t byte) {
  static const uint16_t kTable[16] = {0x0000, 0xCC01, 0xD801, 0x1400, 0xF001, 0x3C00, 0x2800, 0xE401,
                                      0xA001, 0x6C00, 0x7800, 0xB401, 0x5000, 0x9C01, 0x8801, 0x4400};
  // Folds in the low nibble of byte first, then the high nibble, each step shifting crc right by
  // four.
  uint16_t t = kTable[crc & 0xF];
  crc = static_cast<uint16_t>(((crc >> 4) & 0x0FFF) ^ t ^ kTable[byte & 0xF]);
  t = kTable[crc & 0xF];
  return static_cast<uint16_t>(((crc >> 4) & 0x0FFF) ^ t ^ kTable[(byte >> 4) & 0xF]);
}

}  // namespace

void FileFITAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) {
  // The header's length byte, then the protocol version (1.0 or 2.x).
  for (uint8_t length : {12, 14}) {
    // Signatures need the protocol byte to be exactly 0x10 or 0x20, while CheckHeader accepts any
    // value whose high nibble is at most 2.
    for (uint8_t protocol : {0x10, 0x20}) Register(list, {length, protocol});
  }
}

int FileFITAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  if ((sector[0] != 12 && sector[0] != 14) || (sector[1] & 0xF0) > 0x20 || std::memcmp(sector + 8, ".FIT", 4) != 0)
    return 0;
  // A 14-byte header holds a CRC of its first 12 bytes at offsets 12 and 13, little-endian.
  if (sector[0] == 14) {
    uint16_t crc = 0;
    for (int i = 0; i < 12; ++i) crc = CrcStep(crc, sector[i]);
    const uint16_t stored = static_cast<uint16_t>(sector[12] | (sector[13] << 8));
    if (stored != 0 && stored != crc) return 0;  // 0: the writer left it out
  }
  record->fileType = qm::FILE_TYPE_FIT;
  return 1;
}

int FileFITAnalyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader reader(device, record->startSector);
  const uint64_t limit = CarveLimit(device, record->startSector);
  uint8_t header;
  uint32_t dataSize;
  if (!reader.U8(0, &header) || !reader.Le32(4, &dataSize)) return 0;
  // Widened before adding so a 32-bit length near its maximum cannot wrap. For example, header 14
  // and data size 1000 give body 1014, the file CRC at 1014 and 1015, and a size of 1016.
  const uint64_t body = uint64_t{header} + dataSize;
  if (body + 2 > limit) return 0;
  uint16_t crc = 0;
  // The CRC covers the whole header, its own CRC included, and all records, read one span at a
  // time.
  for (uint64_t at = 0; at < body;) {
    ByteSpan span = reader.SpanAt(at);
    if (span.empty()) return 0;
    const uint64_t n = std::min<uint64_t>(span.size(), body - at);
    for (uint64_t i = 0; i < n; ++i) crc = CrcStep(crc, span.data()[i]);
    at += n;
  }
  uint16_t stored;
  if (!reader.Le16(body, &stored) || stored != crc) return 0;
  record->size = body + 2;
  return 1;
}
