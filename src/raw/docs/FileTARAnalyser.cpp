#include "raw/docs/FileTARAnalyser.h"

#include <algorithm>
#include <cstring>

#include "fs/FileTypeCode.h"
#include "raw/ByteWindowReader.h"
#include "raw/CarveLimit.h"

namespace {

constexpr uint32_t kMagicOffset = 257;
constexpr uint64_t kBlock = 512;
// Archivers write whole records of 20 blocks; the blocks after the
// end-of-archive marker up to the record's end are zeros.
constexpr uint64_t kRecord = 20 * kBlock;

bool AllZero(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

// An octal field: leading spaces, digits, then a space or NUL. False for
// any other character.
bool Octal(const uint8_t* field, size_t length, uint64_t* out) {
  size_t i = 0;
  while (i < length && field[i] == ' ') ++i;
  uint64_t value = 0;
  bool digits = false;
  for (; i < length && field[i] >= '0' && field[i] <= '7'; ++i) {
    value = value * 8 + (field[i] - '0');
    digits = true;
  }
  for (; i < length; ++i) {
    if (field[i] != ' ' && field[i] != 0) return false;
  }
  *out = value;
  return digits;
}

// The member size: octal, or base-256 (first byte 0x80, big-endian after
// it) for members of 8 GiB and more. Negative base-256 values are invalid.
bool MemberSize(const uint8_t* header, uint64_t* size) {
  const uint8_t* field = header + 124;
  if (field[0] == 0x80) {
    uint64_t value = 0;
    for (int i = 1; i < 12; ++i) {
      if (value >> 56) return false;
      value = (value << 8) | field[i];
    }
    *size = value;
    return true;
  }
  if (field[0] & 0x80) return false;
  return Octal(field, 12, size);
}

// A member header: the "ustar" magic (POSIX or GNU form) and a checksum
// that matches, the checksum field counted as spaces.
bool IsHeader(const uint8_t* h) {
  if (std::memcmp(h + kMagicOffset, "ustar", 5) != 0) return false;
  uint64_t stored;
  if (!Octal(h + 148, 8, &stored)) return false;
  uint64_t sum = 8 * ' ';
  for (size_t i = 0; i < kBlock; ++i) {
    if (i < 148 || i >= 156) sum += h[i];
  }
  return sum == stored;
}

// Links, devices, folders and FIFOs carry no data blocks whatever their
// size field says.
bool HasData(uint8_t type) { return type < '1' || type > '6'; }

}  // namespace

void FileTARAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) { Register(list, "ustar", kMagicOffset); }

int FileTARAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  if (!IsHeader(sector) || archive_.Inside(record->startSector)) return 0;
  record->fileType = qm::FILE_TYPE_TAR;
  return 1;
}

int FileTARAnalyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader reader(device, record->startSector);
  const uint64_t limit = CarveLimit(device, record->startSector);
  uint64_t position = 0;
  uint64_t walked = 0;  // the end of the structure seen, not stretched to the limit
  while (position < limit) {
    walked = position;
    const uint8_t* header = reader.ByteAt(position, kBlock);
    if (!header) break;
    if (AllZero(header, kBlock)) {
      if (position == 0) return 0;
      // The end-of-archive marker: two zero blocks (a lone one ends the
      // archive too), then the zeros that fill its last record.
      position += kBlock;
      const uint8_t* second = reader.ByteAt(position, kBlock);
      if (!second || !AllZero(second, kBlock)) break;
      position += kBlock;
      const uint64_t recordEnd = (position + kRecord - 1) / kRecord * kRecord;
      uint64_t padded = position;
      while (padded < recordEnd) {
        const uint8_t* fill = reader.ByteAt(padded, kBlock);
        if (!fill || !AllZero(fill, kBlock)) break;
        padded += kBlock;
      }
      if (padded == recordEnd) position = padded;
      break;
    }
    uint64_t size;
    if (!IsHeader(header) || !MemberSize(header, &size)) {
      if (position == 0) return 0;
      break;  // the archive was cut short here
    }
    position += kBlock;
    if (HasData(header[156])) {
      uint64_t blocks = (size + kBlock - 1) / kBlock;
      if (blocks > (limit - std::min(limit, position)) / kBlock + 1) {
        walked = position;
        position = limit;  // a member that runs past the limit
        record->cut = true;
        break;
      }
      position += blocks * kBlock;
    }
    walked = position;
  }
  record->size = std::min(position, limit);
  if (record->size == 0) return 0;
  archive_.Cover(record->startSector, std::min(walked, record->size));
  return 1;
}
