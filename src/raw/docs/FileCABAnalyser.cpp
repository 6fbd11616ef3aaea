/*
 * Recognises cabinets in CheckHeader alone: once the signature, zero fields and version match, the
 * size is taken straight from the 32-bit field at byte 8.
 */
#include "raw/docs/FileCABAnalyser.h"

#include <cstring>

#include "fs/FileTypeCode.h"
#include "storage/ByteSpan.h"

void FileCABAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) { Register(list, "MSCF"); }

int FileCABAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  ByteSpan header(sector, 512);
  // Three reserved fields must be zero and the format version 1.3.
  uint32_t size = header.Le32At(8);
  if (std::memcmp(sector, "MSCF", 4) != 0 || header.Le32At(4) != 0 || header.Le32At(12) != 0 ||
      header.Le32At(20) != 0 || header.Le16At(24) != 0x0103 || size == 0)
    return 0;
  record->fileType = qm::FILE_TYPE_CAB;
  record->size = size;
  return 1;
}
