/*
 * Recognises RTF documents by "{\rtf" and sizes them by counting braces, from after the version
 * digit, until the opening group closes. A zero byte ends the file just before itself. Reaching
 * the scan options' size limit, or data the reader cannot supply, keeps everything scanned so far.
 */
#include "raw/docs/FileRTFAnalyser.h"

#include <algorithm>
#include <cstring>

#include "fs/FileTypeCode.h"
#include "fs/ScanOptions.h"
#include "raw/ByteWindowReader.h"

void FileRTFAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) { Register(list, "{\\rtf"); }

int FileRTFAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  if (std::memcmp(sector, "{\\rtf", 5) != 0) return 0;
  record->fileType = qm::FILE_TYPE_RTF;
  return 1;
}

int FileRTFAnalyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader reader(device, record->startSector);
  const uint64_t limit = GetScanOptions().maxRawFileSize;
  int64_t depth = 1;  // the opening brace
  // The byte after "{\rtf" is the version digit.
  uint64_t position = 6;
  while (position <= limit) {
    ByteSpan span = reader.SpanAt(position);
    if (span.empty()) break;
    uint64_t windowEnd = (position / ByteWindowReader::kWindowBytes + 1) * ByteWindowReader::kWindowBytes;
    // Each pass covers the smallest of what is left of the window, of the limit and of the span.
    uint64_t count = std::min<uint64_t>({windowEnd - position, limit + 1 - position, span.size()});
    const uint8_t* p = span.data();
    for (uint64_t i = 0; i < count; ++i, ++position) {
      uint8_t c = p[i];
      if (c == 0) {
        record->size = position;
        return 1;
      }
      if (c == '{') ++depth;
      if (c == '}' && --depth == 0) {
        // The balancing closing brace belongs to the file, hence the +1.
        record->size = position + 1;
        return 1;
      }
    }
  }
  record->size = position;
  return 1;
}
