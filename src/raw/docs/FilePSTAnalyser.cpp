#include "raw/docs/FilePSTAnalyser.h"

#include <cstring>

#include "fs/FileTypeCode.h"
#include "storage/ByteSpan.h"

namespace {

constexpr uint8_t kVersionAnsi = 14;
constexpr uint8_t kVersionUnicode = 23;
constexpr uint64_t kUnknownVersionSize = 1048576;

}  // namespace

void FilePSTAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) { Register(list, "!BDN"); }

int FilePSTAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  if (std::memcmp(sector, "!BDN", 4) != 0) return 0;
  ByteSpan header(sector, 512);
  // The file's end-of-file offset lies in the root structure, whose place
  // depends on the format version.
  if (sector[10] == kVersionAnsi)
    record->size = header.Le32At(168);
  else if (sector[10] == kVersionUnicode)
    record->size = header.Le32At(184);
  else
    record->size = kUnknownVersionSize;
  record->fileType = qm::FILE_TYPE_PST;
  return 1;
}
