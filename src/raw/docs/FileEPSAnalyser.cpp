/*
 * Recognizes EPS files with the binary DOS header and takes the size straight from that header in
 * CheckHeader, so there is no ComputeSize. The four bytes from offset 28 decide which fields are
 * summed, and any other bytes there reject the file.
 */
#include "raw/docs/FileEPSAnalyser.h"

#include <cstring>

#include "fs/FileTypeCode.h"
#include "raw/docs/AsciiMatch.h"
#include "storage/ByteSpan.h"

void FileEPSAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) { Register(list, {0xC5, 0xD0, 0xD3, 0xC6}); }

int FileEPSAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  if (std::memcmp(sector, "\xC5\xD0\xD3\xC6", 4) != 0) return 0;
  ByteSpan header(sector, 512);
  const uint8_t* mark = sector + 28;  // checksum (FF FF when absent), then what follows the header
  uint64_t size = 0;
  // After FF FF, "%!" or two zero bytes selects the sum of the 32-bit fields at 12, 16, 20 and 24,
  // done in 64 bits so it cannot wrap. For example, 30, 1000, 1030 and 5000 give 7060. "II"
  // selects the fields at 4 and 8.
  if (MatchesIgnoreCase(mark, "\xFF\xFF%!", 4) || std::memcmp(mark, "\xFF\xFF\0\0", 4) == 0) {
    size = static_cast<uint64_t>(header.Le32At(12)) + header.Le32At(16) + header.Le32At(20) + header.Le32At(24);
  } else if (MatchesIgnoreCase(mark, "\xFF\xFFII", 4)) {
    size = static_cast<uint64_t>(header.Le32At(4)) + header.Le32At(8);
  } else {
    return 0;
  }
  record->fileType = qm::FILE_TYPE_EPS;
  record->size = size;
  return 1;
}
