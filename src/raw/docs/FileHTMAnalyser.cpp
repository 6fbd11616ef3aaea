#include "raw/docs/FileHTMAnalyser.h"

#include <cstring>

#include "fs/FileTypeCode.h"
#include "raw/ByteWindowReader.h"
#include "raw/docs/AsciiMatch.h"
#include "raw/docs/FindEndMarker.h"

namespace {

constexpr uint64_t kSearchLimit = 1048576;
constexpr size_t kLastTagOffset = 504;  // "<HTML>" must start in the first sector

}  // namespace

void FileHTMAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) {
  Register(list, "<HTML>");
  Register(list, "<html>");
  Register(list, "<!");
}

int FileHTMAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  bool hit = MatchesIgnoreCase(sector, "<!DOCTYPE HTML", 14) || MatchesIgnoreCase(sector, "<HTML>", 6);
  if (!hit && sector[0] == '<' && sector[1] == '!') {
    for (size_t i = 0; i <= kLastTagOffset && !hit; ++i) hit = MatchesIgnoreCase(sector + i, "<HTML>", 6);
  }
  if (!hit) return 0;
  record->fileType = qm::FILE_TYPE_HTM;
  return 1;
}

int FileHTMAnalyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader reader(device, record->startSector);
  uint64_t size = 0;
  if (!FindEndMarker(reader, reinterpret_cast<const uint8_t*>("</HTML>"), 7, kSearchLimit, &size)) return 0;
  record->size = size;
  return 1;
}
