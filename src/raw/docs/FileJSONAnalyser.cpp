#include "raw/docs/FileJSONAnalyser.h"

#include <algorithm>
#include <cstring>

#include "raw/ByteWindowReader.h"
#include "raw/CarveLimit.h"
#include "raw/docs/TextRun.h"

namespace {

constexpr uint32_t kDepthMax = 512;

// Bytes that may stand outside strings: blanks, punctuation, numbers and
// the letters of true, false and null.
bool IsJsonByte(uint8_t c) {
  if (c == ' ' || c == '\t' || c == '\r' || c == '\n') return true;
  if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == ',' || c == ':') return true;
  return std::strchr("eEtrufalsn[]{}\"", c) != nullptr && c != 0;
}

// Walks from the opening bracket: 0 while the document is open, the offset
// after its closing bracket, or ~0 when the bytes are not JSON.
class JsonWalk {
public:
  // Takes one byte at offset at; false when the bytes are not JSON.
  bool Take(uint8_t c, uint64_t at) {
    if (inString_) {
      if (escaped_) escaped_ = false;
      else if (c == '\\') escaped_ = true;
      else if (c == '"') inString_ = false;
      else if (c < 0x20) return false;
      return true;
    }
    if (!IsJsonByte(c)) return false;
    if (c == '"') {
      inString_ = true;
    } else if (c == '{' || c == '[') {
      if (++depth_ > kDepthMax) return false;
    } else if (c == '}' || c == ']') {
      if (depth_ == 0) return false;
      if (--depth_ == 0) end_ = at + 1;
    }
    return true;
  }
  uint64_t End() const { return end_; }

private:
  uint32_t depth_ = 0;
  bool inString_ = false;
  bool escaped_ = false;
  uint64_t end_ = 0;
};

}  // namespace

void FileJSONAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) {
  for (const char* start : {"{\"", "{\n", "{\r", "{ ", "[{", "[\n", "[\r"}) Register(list, std::string(start));
}

int FileJSONAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  if (sector[0] != '{' && sector[0] != '[') return 0;
  // The first sector reads as JSON up to its end or the document's, and
  // holds a member name or a nested value.
  JsonWalk walk;
  bool member = false;
  for (uint64_t i = 0; i < 512 && !walk.End(); ++i) {
    if (sector[i] == 0) break;
    if (!walk.Take(sector[i], i)) return 0;
    if (i > 0 && sector[i] == ':' && sector[i - 1] == '"') member = true;
  }
  if (!member) return 0;
  record->fileType = qm::FILE_TYPE_JSON;
  return 1;
}

int FileJSONAnalyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader reader(device, record->startSector);
  const uint64_t limit = CarveLimit(device, record->startSector);
  JsonWalk walk;
  uint64_t position = 0;
  while (position < limit && !walk.End()) {
    const ByteSpan span = reader.SpanAt(position);
    if (span.empty()) return 0;
    const uint64_t n = std::min<uint64_t>(span.size(), limit - position);
    for (uint64_t i = 0; i < n && !walk.End(); ++i) {
      if (!walk.Take(span.data()[i], position + i)) return 0;
    }
    position += n;
  }
  if (!walk.End()) return 0;
  record->size = AfterLineEnds(reader, walk.End(), limit);
  return 1;
}
