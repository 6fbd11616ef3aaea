/*
 * Recognizes Jet databases by their 20-byte opening and sizes them by stepping through 2 KiB pages
 * until one fails the type check.
 */
#include "raw/docs/FileMDBAnalyser.h"

#include <cstring>

#include "fs/FileTypeCode.h"
#include "fs/ScanOptions.h"
#include "raw/ByteWindowReader.h"

namespace {

constexpr uint8_t kSignature[20] = {0x00, 0x01, 0x00, 0x00, 'S', 't', 'a', 'n', 'd', 'a',
                                    'r',  'd',  ' ',  'J',  'e', 't', ' ', 'D', 'B', 0x00};
constexpr uint64_t kPageSize = 2048;
constexpr uint64_t kSizeCap = 104857600;  // 100 MiB
constexpr int8_t kLastPageType = 5;

}  // namespace

void FileMDBAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) {
  // Added as a raw SignatureEntry holding all 20 bytes, where the other analysers call Register.
  list.push_back(SignatureEntry{std::vector<uint8_t>(kSignature, kSignature + 20), this, 0});
}

int FileMDBAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  if (std::memcmp(sector, kSignature, sizeof kSignature) != 0) return 0;
  record->fileType = qm::FILE_TYPE_MDB;
  return 1;
}

int FileMDBAnalyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader reader(device, record->startSector);
  // Bounded by the scan option for the largest carved file, not by CarveLimit.
  const uint64_t limit = GetScanOptions().maxRawFileSize;
  // Page types run from 0 to 5; a page beginning otherwise is not one of
  // the database's.
  uint64_t offset = kPageSize;
  // Page 0 holds the opening just matched, so the walk starts at page 1. The size is the offset
  // where the walk stops, so it is never below 2048. For example, if pages 1 to 9 pass and page 10
  // fails, the size is 20480.
  while (offset < kSizeCap && offset <= limit) {
    uint8_t type = 0;
    // An unreadable page also ends the walk.
    if (!reader.U8(offset, &type) || static_cast<int8_t>(type) > kLastPageType) break;
    offset += kPageSize;
  }
  // Always accepted; the walk only chooses where the file ends.
  record->size = offset;
  return 1;
}
