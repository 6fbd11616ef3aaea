/*
 * Recognizes pre-compound Word files by one of two magics and sets their size in CheckHeader from
 * two header fields; there is no ComputeSize.
 */
#include "raw/docs/FileLowDocAnalyser.h"

#include <cstring>

#include "fs/FileTypeCode.h"
#include "storage/ByteSpan.h"

void FileLowDocAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) {
  Register(list, {0xDB, 0xA5, 0x2D, 0x00});
  Register(list, {0x94, 0xA6, 0x2E, 0x00});
}

int FileLowDocAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  if (std::memcmp(sector, "\xDB\xA5\x2D\x00", 4) != 0 && std::memcmp(sector, "\x94\xA6\x2E\x00", 4) != 0) return 0;
  ByteSpan header(sector, 512);
  uint64_t size = static_cast<uint64_t>(header.Le32At(292)) + header.Le16At(296);
  record->fileType = qm::FILE_TYPE_DOC;
  // Rounded up to whole 512-byte sectors: 10,000 at 292 plus 300 at 296 gives 10,300, stored as
  // 10,752.
  record->size = (size + 511) / 512 * 512;
  return 1;
}
