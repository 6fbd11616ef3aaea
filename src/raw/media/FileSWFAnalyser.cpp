#include "raw/media/FileSWFAnalyser.h"

#include <cstring>

#include "fs/FileTypeCode.h"
#include "storage/ByteSpan.h"

void FileSWFAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) {
  Register(list, "FWS");
  Register(list, "CWS");
}

int FileSWFAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  if (std::memcmp(sector, "FWS", 3) != 0 && std::memcmp(sector, "CWS", 3) != 0) return 0;
  record->fileType = qm::FILE_TYPE_SWF;
  // For a compressed movie this is the uncompressed length, an upper bound.
  record->size = ByteSpan(sector, 512).Le32At(4);
  return 1;
}
