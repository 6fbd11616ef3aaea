#include "raw/docs/FileUnicodeHTMAnalyser.h"

#include <algorithm>
#include <cstring>

#include "fs/FileTypeCode.h"
#include "raw/ByteWindowReader.h"
#include "raw/docs/AsciiMatch.h"

namespace {

constexpr uint64_t kSearchLimit = 1048576;
constexpr size_t kLastTagOffset = 498;

// UTF-16LE text equal to the ASCII text, letters compared without case.
bool MatchesWide(const uint8_t* bytes, const char* text) {
  for (size_t i = 0; text[i]; ++i) {
    if (bytes[2 * i + 1] != 0 || FoldAscii(bytes[2 * i]) != FoldAscii(static_cast<uint8_t>(text[i]))) return false;
  }
  return true;
}

}  // namespace

void FileUnicodeHTMAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) { Register(list, {0xFF, 0xFE, 0x3C, 0x00}); }

int FileUnicodeHTMAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  if (std::memcmp(sector, "\xFF\xFE\x3C\x00", 4) != 0) return 0;
  record->fileType = qm::FILE_TYPE_HTM;
  return 1;
}

int FileUnicodeHTMAnalyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader reader(device, record->startSector);
  const uint8_t* head = reader.ByteAt(0, 512);
  if (!head) return 0;
  if (!MatchesWide(head + 2, "<HTML>") && !(head[4] == '!' && head[5] == 0)) return 0;
  bool tag = false;
  for (size_t at = 2; at <= kLastTagOffset && !tag; at += 2) tag = MatchesWide(head + at, "<HTML>");
  if (!tag) return 0;

  uint64_t position = 14;
  while (position <= kSearchLimit) {
    ByteSpan span = reader.SpanAt(position);
    if (span.size() < 2) return 0;
    // Characters up to the window's end; the window's extra sector keeps
    // a closing tag that starts near it whole.
    uint64_t windowEnd = (position / ByteWindowReader::kWindowBytes + 1) * ByteWindowReader::kWindowBytes;
    uint64_t stop = std::min(windowEnd, kSearchLimit + 1);
    const uint64_t spanStart = position;
    for (; position < stop; position += 2) {
      size_t at = static_cast<size_t>(position - spanStart);
      uint16_t c = 0;
      if (!span.Le16(at, &c)) return 0;
      if (c == 0x0000 || c == 0xFFFF || c == 0xFEFF) {
        record->size = position;
        return 1;
      }
      if (c == '<' && span.Has(at, 14) && MatchesWide(span.data() + at, "</HTML>")) {
        // The character after the tag (usually a line break) is taken too.
        record->size = position + 16;
        return 1;
      }
    }
  }
  record->size = position;
  return 1;
}
