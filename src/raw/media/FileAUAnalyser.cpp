#include "raw/media/FileAUAnalyser.h"

#include <cstring>

#include "fs/FileTypeCode.h"
#include "storage/ByteSpan.h"

void FileAUAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) { Register(list, ".snd"); }

int FileAUAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  ByteSpan header(sector, 512);
  uint32_t dataOffset = header.Be32At(4);
  uint32_t dataSize = header.Be32At(8);
  // A writer that could not seek back leaves the length unknown (all ones).
  if (std::memcmp(sector, ".snd", 4) != 0 || dataOffset <= 23 || dataSize == 0xFFFFFFFFu) return 0;
  record->fileType = qm::FILE_TYPE_AU;
  record->size = static_cast<uint64_t>(dataOffset) + dataSize;
  return 1;
}
