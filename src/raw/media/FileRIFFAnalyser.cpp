#include "raw/media/FileRIFFAnalyser.h"

#include <cstring>

#include "fs/FileTypeCode.h"
#include "raw/docs/AsciiMatch.h"
#include "storage/ByteSpan.h"

namespace {

// The kind from the form type (bytes 8-11) and the first chunk (12-15).
int32_t RiffKind(const uint8_t* sector) {
  const uint8_t* form = sector + 8;
  const uint8_t* chunk = sector + 12;
  auto is = [](const uint8_t* bytes, const char* text) { return MatchesIgnoreCase(bytes, text, 4); };
  if (is(form, "WAVE") && is(chunk, "fmt ")) return qm::FILE_TYPE_WAV;
  if (is(form, "AVI ") && is(chunk, "LIST")) return qm::FILE_TYPE_AVI;
  if (is(form, "ACON") && (is(chunk, "LIST") || is(chunk, "anih"))) return qm::FILE_TYPE_ANI;
  if (std::memcmp(form, "CMX1", 4) == 0 && std::memcmp(sector + 20, "{Corel Binary Meta File}", 24) == 0)
    return qm::FILE_TYPE_CMX;
  if (is(form, "CARC") && is(chunk, "vrsn")) return qm::FILE_TYPE_CORELDRAW_ARCHIVE;
  if (is(form, "CSL2") && is(chunk, "vrsn")) return qm::FILE_TYPE_COREL_SYMBOLS;
  static const char* const kCorelDraw[] = {"CDR7", "CDR8", "CDR9", "CDRA", "CDRB", "CDRC"};
  for (const char* cdr : kCorelDraw) {
    if (is(form, cdr) && is(chunk, "vrsn")) return qm::FILE_TYPE_CDR;
  }
  return qm::FILE_TYPE_RIFF;
}

}  // namespace

void FileRIFFAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) { Register(list, "RIFF"); }

int FileRIFFAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  if (std::memcmp(sector, "RIFF", 4) != 0) return 0;
  record->fileType = RiffKind(sector);
  record->size = static_cast<uint64_t>(ByteSpan(sector, 512).Le32At(4)) + 8;
  return 1;
}
