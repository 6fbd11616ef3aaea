/*
 * Recognises DPX headers by their magic in either byte order, which also sets how the size field
 * at offset 16 is read, and requires the version text at offset 8.
 */
#include "raw/images/FileAnalyser_dpx.h"

#include <cstring>

#include "storage/ByteSpan.h"
#include "storage/IStorageDev.h"

void FileAnalyser_dpx::RegisterSignatures(std::vector<SignatureEntry>& list) {
  Register(list, std::string("SDPX"));
  Register(list, std::string("XPDS"));
}

int FileAnalyser_dpx::CheckHeader(const uint8_t* s, CRawFileInfo* record, CRAWSearchController*) {
  ByteSpan h(s, kSectorSize);
  bool bigEndian = std::memcmp(s, "SDPX", 4) == 0;
  if (!bigEndian && std::memcmp(s, "XPDS", 4) != 0) return 0;
  static const uint8_t kVersion[8] = {'V', '1', '.', '0', 0, 0, 0, 0};
  if (!h.Equals(8, kVersion, sizeof(kVersion))) return 0;
  uint32_t bytes = bigEndian ? h.Be32At(16) : h.Le32At(16);
  if (bytes < 19) return 0;
  record->fileType = GetType();
  // The size comes straight from the header; nothing further is read.
  record->size = bytes;
  return 1;
}
