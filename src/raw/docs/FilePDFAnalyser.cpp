/*
 * Recognises PDF files by their "%PDF-" start and sizes them by scanning forward from one '%'
 * marker to the next through a ByteWindowReader, bounded by the scan options' largest raw file
 * size. A "%!PS-Adobe" comment met on the way turns the type into Illustrator. An "%%EOF" with no
 * text after it ends the file, and so does the start of another PDF. A scan that reaches the limit
 * keeps everything up to it.
 */
#include "raw/docs/FilePDFAnalyser.h"

#include <algorithm>
#include <cstring>

#include "fs/FileTypeCode.h"
#include "fs/ScanOptions.h"
#include "raw/ByteWindowReader.h"

namespace {

// True only when the bytes at offset read exactly as text; bytes the reader cannot supply also
// give false.
bool TextAt(ByteWindowReader& reader, uint64_t offset, const char* text) {
  size_t length = std::strlen(text);
  const uint8_t* p = reader.ByteAt(offset, length);
  return p && std::memcmp(p, text, length) == 0;
}

// Text continues after "%%EOF" when the next three bytes are printable
// ASCII or line breaks: an incremental update follows.
bool TextFollows(ByteWindowReader& reader, uint64_t offset) {
  for (uint64_t i = 0; i < 3; ++i) {
    uint8_t c = 0;
    if (!reader.U8(offset + i, &c)) return false;
    if (!((c >= 0x20 && c <= 0x7E) || c == '\r' || c == '\n')) return false;
  }
  return true;
}

}  // namespace

void FilePDFAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) { Register(list, "%PDF-"); }

int FilePDFAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  if (std::memcmp(sector, "%PDF-", 5) != 0) return 0;
  record->fileType = qm::FILE_TYPE_PDF;
  return 1;
}

int FilePDFAnalyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader reader(device, record->startSector);
  const uint64_t limit = GetScanOptions().maxRawFileSize;
  int32_t type = qm::FILE_TYPE_PDF;
  // Offset 4 is the '-' of "%PDF-", so the opening '%' is not found again as a marker.
  uint64_t position = 4;
  // Every marker begins with '%': jump from one '%' to the next.
  while (position <= limit) {
    ByteSpan span = reader.SpanAt(position);
    if (span.empty()) return 0;
    // The search stays inside the window that holds position and never passes limit: with windows
    // of W bytes and position 3W/2, windowEnd is 2W.
    uint64_t windowEnd = (position / ByteWindowReader::kWindowBytes + 1) * ByteWindowReader::kWindowBytes;
    uint64_t searchable = std::min(windowEnd, limit + 1) - position;
    searchable = std::min<uint64_t>(searchable, span.size());
    const void* hit = std::memchr(span.data(), '%', static_cast<size_t>(searchable));
    if (!hit) {
      position += searchable;
      continue;
    }
    position += static_cast<uint64_t>(static_cast<const uint8_t*>(hit) - span.data());
    if (TextAt(reader, position, "%!PS-Adobe")) {
      type = qm::FILE_TYPE_AI;
      ++position;
    } else if (TextAt(reader, position, "%%EOF")) {
      uint64_t eof = position;
      // The size counts the five marker bytes plus one line-end byte, or two for Illustrator
      // files; scanning resumes from there when an update follows.
      position += type == qm::FILE_TYPE_AI ? 7 : 6;
      // Unreadable bytes after the marker also count as no text, so the file ends at this "%%EOF".
      if (!TextFollows(reader, eof + 5)) {
        record->fileType = type;
        record->size = position;
        return 1;
      }
    } else if (TextAt(reader, position, "%PDF-")) {
      record->fileType = type;
      record->size = position;
      return 1;
    } else {
      ++position;
    }
  }
  record->fileType = type;
  record->size = limit + 1;
  return 1;
}
