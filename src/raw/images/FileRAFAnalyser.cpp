/*
 * Recognises RAF by its 16-byte magic and four version digits, then sizes it from the first
 * sector's three big-endian offset/length pairs at 0x54: the file ends where the furthest nonempty
 * region ends, capped by CarveLimit.
 */
#include "raw/images/FileRAFAnalyser.h"

#include <algorithm>
#include <cstring>

#include "fs/FileTypeCode.h"
#include "raw/CarveLimit.h"
#include "storage/ByteSpan.h"
#include "storage/IStorageDev.h"

namespace {

constexpr char kMagic[] = "FUJIFILMCCD-RAW ";
constexpr size_t kMagicLength = 16;
// Offset/length pairs (big-endian): JPEG, CFA header, CFA data.
constexpr size_t kPairs = 0x54;
constexpr size_t kHeaderEnd = 0x6C;

bool Digits(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
  }
  return true;
}

}  // namespace

void FileRAFAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) { Register(list, "FUJIFILMCCD-RAW "); }

int FileRAFAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  // The magic, then the format version in four digits ("0201").
  if (std::memcmp(sector, kMagic, kMagicLength) != 0 || !Digits(sector + kMagicLength, 4)) return 0;
  record->fileType = qm::FILE_TYPE_RAF;
  return 1;
}

int FileRAFAnalyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  uint8_t sector[kSectorSize];
  if (!device->ReadSectors(sector, record->startSector, 1)) return 0;
  ByteSpan header(sector, sizeof(sector));
  uint64_t end = 0;
  for (size_t pair = 0; pair < 3; ++pair) {
    const uint64_t offset = header.Be32At(kPairs + pair * 8);
    const uint64_t length = header.Be32At(kPairs + pair * 8 + 4);
    if (length == 0) continue;
    // A nonempty region starting inside the 0x6C-byte header rejects the whole file.
    if (offset < kHeaderEnd) return 0;
    // e.g. offsets 0x100 and 0x9000 with lengths 0x8F00 and 0x400000 end at 0x409000.
    end = std::max(end, offset + length);
  }
  // All three lengths zero leaves nothing to size by.
  if (end == 0) return 0;
  record->size = std::min(end, CarveLimit(device, record->startSector));
  return 1;
}
