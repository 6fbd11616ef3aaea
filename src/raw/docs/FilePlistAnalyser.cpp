#include "raw/docs/FilePlistAnalyser.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "raw/ByteWindowReader.h"
#include "raw/CarveLimit.h"

namespace {

// Property lists are small; a search for the end gives up here.
constexpr uint64_t kPlistMax = 64u << 20;

bool IsXmlPlist(const uint8_t* sector) {
  std::string_view head(reinterpret_cast<const char*>(sector), 512);
  return head.substr(0, 5) == "<?xml" && (head.find("<!DOCTYPE plist") != std::string_view::npos ||
                                          head.find("<plist") != std::string_view::npos);
}

// A trailer at t: six unused zero bytes, the sort version, offset and
// reference sizes of 1 to 8 bytes, then (big-endian 64-bit) the object
// count, the top object and the offset table's offset, the table running
// up to the trailer. The first object stands right after the header.
bool IsTrailerAt(ByteWindowReader& reader, uint64_t t) {
  const uint8_t* b = reader.ByteAt(t, 32);
  if (!b) return false;
  static const uint8_t kZeros[6] = {};
  if (std::memcmp(b, kZeros, 6) != 0) return false;
  const ByteSpan s(b, 32);
  const uint8_t offsetSize = b[6], refSize = b[7];
  if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8) return false;
  uint64_t count = 0, top = 0, table = 0;
  s.Be64(8, &count);
  s.Be64(16, &top);
  s.Be64(24, &table);
  if (count == 0 || top >= count || table < 9 || table >= t || count > (t - table) / offsetSize) return false;
  if (table + count * offsetSize != t) return false;
  const uint8_t* first = reader.ByteAt(table, offsetSize);
  if (!first) return false;
  uint64_t offset = 0;
  for (uint8_t i = 0; i < offsetSize; ++i) offset = (offset << 8) | first[i];
  return offset == 8;
}

}  // namespace

void FilePlistAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) {
  Register(list, "bplist00");
  Register(list, "<?xml");
}

int FilePlistAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  if (std::memcmp(sector, "bplist00", 8) != 0 && !IsXmlPlist(sector)) return 0;
  record->fileType = qm::FILE_TYPE_PLIST;
  return 1;
}

int FilePlistAnalyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader reader(device, record->startSector);
  const uint64_t limit = std::min(CarveLimit(device, record->startSector), kPlistMax);
  const uint8_t* head = reader.ByteAt(0, 8);
  if (!head) return 0;
  if (std::memcmp(head, "bplist00", 8) == 0) {
    for (uint64_t t = 9; t + 32 <= limit; ++t) {
      if (IsTrailerAt(reader, t)) {
        record->size = t + 32;
        return 1;
      }
    }
    return 0;
  }
  const int64_t close = reader.Find("</plist>", 8, 0, limit);
  if (close < 0) return 0;
  uint64_t end = static_cast<uint64_t>(close) + 8;
  uint8_t c;
  if (end < limit && reader.U8(end, &c) && c == '\r') ++end;
  if (end < limit && reader.U8(end, &c) && c == '\n') ++end;
  record->size = end;
  return 1;
}
