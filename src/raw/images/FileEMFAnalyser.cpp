/*
 * Matches an EMF header record by the ' EMF' signature at offset 40 and a zero at offset 58, then
 * takes the nonzero byte count at offset 48 as the file size.
 */
#include "raw/images/FileEMFAnalyser.h"

#include "storage/ByteSpan.h"
#include "storage/IStorageDev.h"

void FileEMFAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) { Register(list, {0x01, 0x00}); }

int FileEMFAnalyser::CheckHeader(const uint8_t* s, CRawFileInfo* record, CRAWSearchController*) {
  ByteSpan h(s, kSectorSize);
  if (h.Le32At(40) != 0x464D4520) return 0;  // " EMF"
  if (h.Le16At(58) != 0) return 0;
  uint32_t bytes = h.Le32At(48);
  if (bytes == 0) return 0;
  record->fileType = GetType();
  record->size = bytes;
  return 1;
}
