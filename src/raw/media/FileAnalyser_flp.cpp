/*
 * Sizes a project from its data chunk's length, which follows the fixed header chunk.
 */
#include "raw/media/FileAnalyser_flp.h"

#include <cstring>

#include "fs/FileTypeCode.h"
#include "storage/ByteSpan.h"

void FileAnalyser_flp::RegisterSignatures(std::vector<SignatureEntry>& list) {
  Register(list, {'F', 'L', 'h', 'd', 0x06, 0x00, 0x00, 0x00});
}

int FileAnalyser_flp::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  // The 14-byte header chunk is followed by the one data chunk.
  uint32_t length = ByteSpan(sector, 512).Le32At(18);
  // A zero length leaves nothing to carve. With length 1000 the size is 14 + 4 + 4 + 1000 = 1022.
  if (std::memcmp(sector + 14, "FLdt", 4) != 0 || length == 0) return 0;
  record->fileType = qm::FILE_TYPE_FLP;
  record->size = static_cast<uint64_t>(length) + 22;
  return 1;
}
