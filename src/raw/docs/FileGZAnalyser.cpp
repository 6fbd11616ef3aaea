#include "raw/docs/FileGZAnalyser.h"

#include <cstring>

#include "fs/ScanOptions.h"

void FileGZAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) { Register(list, {0x1F, 0x8B, 0x08}); }

int FileGZAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  if (std::memcmp(sector, "\x1F\x8B\x08", 3) != 0) return 0;
  record->fileType = 28;
  record->size = GetScanOptions().maxRawFileSize;
  return 1;
}

int FileGZAnalyser::ComputeSize(CRawFileInfo* record, IStorageDev*) {
  record->size = GetScanOptions().maxRawFileSize;
  return 1;
}
