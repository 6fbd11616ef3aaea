#include "raw/docs/FileHTMAnalyser.h"

#include <cstring>

#include "fs/FileTypeCode.h"
#include "raw/ByteWindowReader.h"
#include "raw/CarveLimit.h"
#include "raw/docs/AsciiMatch.h"
#include "raw/docs/FindEndMarker.h"
#include "raw/docs/TextRun.h"

namespace {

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
  // The page is its text: the closing tag is looked for only there, and
  // without it the page ends where the text does.
  const uint64_t textEnd = TextRunEnd(reader, 0, CarveLimit(device, record->startSector));
  uint64_t size = 0;
  if (!FindEndMarker(reader, reinterpret_cast<const uint8_t*>("</HTML>"), 7, textEnd, &size)) return 0;
  record->size = size < textEnd ? AfterLineEnds(reader, size, textEnd) : textEnd;
  return record->size > 0;
}
