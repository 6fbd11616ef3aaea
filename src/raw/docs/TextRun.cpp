#include "raw/docs/TextRun.h"

#include <algorithm>

#include "raw/ByteWindowReader.h"

namespace {

bool IsTextByte(uint8_t c) { return c >= 0x20 ? c != 0x7F : (c == '\t' || c == '\n' || c == '\f' || c == '\r'); }

// Continuation bytes a UTF-8 lead byte announces, or -1 for a byte that
// cannot lead.
int Continuations(uint8_t c) {
  if (c < 0x80) return 0;
  if (c >= 0xC2 && c <= 0xDF) return 1;
  if (c >= 0xE0 && c <= 0xEF) return 2;
  if (c >= 0xF0 && c <= 0xF4) return 3;
  return -1;
}

}  // namespace

uint64_t TextRunEnd(ByteWindowReader& reader, uint64_t from, uint64_t limit) {
  uint64_t position = from;
  uint64_t sequenceStart = from;
  int pending = 0;  // continuation bytes still due
  while (position < limit) {
    const ByteSpan span = reader.SpanAt(position);
    if (span.empty()) break;
    const uint64_t n = std::min<uint64_t>(span.size(), limit - position);
    for (uint64_t i = 0; i < n; ++i) {
      const uint8_t c = span.data()[i];
      if (pending > 0) {
        if ((c & 0xC0) != 0x80) return sequenceStart;
        --pending;
        continue;
      }
      if (c < 0x80) {
        if (!IsTextByte(c)) return position + i;
        continue;
      }
      pending = Continuations(c);
      if (pending < 0) return position + i;
      sequenceStart = position + i;
    }
    position += n;
  }
  return pending > 0 ? sequenceStart : position;
}

uint64_t AfterLineEnds(ByteWindowReader& reader, uint64_t from, uint64_t limit) {
  // A few line ends close a file; a long run of blanks is fill.
  limit = std::min(limit, from + 4096);
  uint64_t end = from;
  uint8_t c;
  for (uint64_t position = from;
       position < limit && reader.U8(position, &c) && (c == ' ' || c == '\t' || c == '\r' || c == '\n'); ++position) {
    if (c == '\n') end = position + 1;
  }
  return end;
}
