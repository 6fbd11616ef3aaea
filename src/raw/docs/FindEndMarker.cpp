/*
 * Scans from offset 0 for the marker one reader window at a time, filtering on the folded first
 * byte before the full case-blind comparison; the result is the offset just past the first match,
 * or the limit when none comes before it, and failure when the reader runs dry or too few bytes
 * remain for a whole marker.
 */
#include "raw/docs/FindEndMarker.h"

#include <algorithm>

#include "fs/ScanOptions.h"
#include "raw/ByteWindowReader.h"
#include "raw/docs/AsciiMatch.h"

bool FindEndMarker(ByteWindowReader& reader, const uint8_t* marker, size_t length, uint64_t limit, uint64_t* size) {
  if (length == 0) return false;
  if (limit == 0) limit = GetScanOptions().maxRawFileSize;
  const uint8_t first = FoldAscii(marker[0]);
  uint64_t position = 0;
  while (position < limit) {
    ByteSpan span = reader.SpanAt(position);
    if (span.empty()) return false;
    // Candidates up to the window's end; the window's extra sector holds
    // the rest of a marker that starts near it.
    uint64_t windowEnd = (position / ByteWindowReader::kWindowBytes + 1) * ByteWindowReader::kWindowBytes;
    uint64_t stop = std::min(limit, windowEnd);
    const uint8_t* base = span.data();
    const uint64_t spanStart = position;
    // position carries over, so the next pass asks the reader for the window that starts at stop.
    for (; position < stop; ++position) {
      size_t at = static_cast<size_t>(position - spanStart);
      if (span.size() - at < length) return false;
      if (FoldAscii(base[at]) == first && MatchesIgnoreCase(base + at, marker, length)) {
        *size = position + length;
        return true;
      }
    }
  }
  *size = position;
  return true;
}
