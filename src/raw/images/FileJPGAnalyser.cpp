#include "raw/images/FileJPGAnalyser.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "fs/ScanOptions.h"
#include "raw/ByteWindowReader.h"

namespace {

constexpr uint8_t kSOF0 = 0xC0;
constexpr uint8_t kSOS = 0xDA;

enum class Walk { Jfif, Exif, Plain };

bool EqualsNoCase(const uint8_t* bytes, const char* text) {
  for (size_t i = 0; text[i]; ++i) {
    if (std::toupper(bytes[i]) != std::toupper(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

// Whether the bytes from `from` to the end marker at `to` read as coded
// data: every FF is a stuffed byte, a fill byte, a restart marker or the
// start of a segment that ends before `to`. Another file's bytes between
// two pieces of a picture seldom do.
bool CodedDataClean(ByteWindowReader& r, uint64_t from, uint64_t to) {
  uint64_t pos = from;
  while (pos < to) {
    const ByteSpan span = r.SpanAt(pos);
    if (span.empty()) return true;
    const uint64_t windowEnd = (pos / ByteWindowReader::kWindowBytes + 1) * ByteWindowReader::kWindowBytes;
    const uint64_t searchable = std::min<uint64_t>({span.size(), to - pos, windowEnd - pos});
    const auto* hit = static_cast<const uint8_t*>(std::memchr(span.data(), 0xFF, searchable));
    if (!hit) {
      pos += searchable;
      continue;
    }
    const uint64_t at = pos + static_cast<uint64_t>(hit - span.data());
    uint64_t next = at + 1;
    uint8_t code = 0xFF;
    while (code == 0xFF && next < to && r.U8(next, &code)) ++next;
    if (next >= to) return true;
    if (code == 0x00 || (code >= 0xD0 && code <= 0xD7)) {
      pos = next;
      continue;
    }
    const bool segment = code == 0xC4 || code == 0xDA || code == 0xDB || code == 0xDD || code == 0xFE ||
                         (code >= 0xE0 && code <= 0xEF);
    uint16_t length = 0;
    if (!segment || !r.Be16(next, &length) || length < 2 || next + length > to) return false;
    pos = next + length;
  }
  return true;
}

}  // namespace

void FileJPGAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) {
  Register(list, {0xFF, 0xD8, 0xFF, 0xE0});
  Register(list, {0xFF, 0xD8, 0xFF, 0xE1});
  Register(list, {0xFF, 0xD8, 0xFF, 0xDB});
}

int FileJPGAnalyser::CheckHeader(const uint8_t* s, CRawFileInfo* record, CRAWSearchController*) {
  if (s[0] != 0xFF || s[1] != 0xD8 || s[2] != 0xFF) return 0;
  if (s[3] != 0xE0 && s[3] != 0xE1 && s[3] != 0xDB) return 0;
  if (s[3] != 0xDB && !EqualsNoCase(s + 6, "JFIF") && !EqualsNoCase(s + 6, "EXIF")) return 0;
  record->fileType = GetType();
  return 1;
}

int FileJPGAnalyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader r(device, record->startSector);
  const uint8_t* id = r.ByteAt(6, 4);
  if (!id) return 0;
  Walk walk = EqualsNoCase(id, "JFIF") ? Walk::Jfif : EqualsNoCase(id, "EXIF") ? Walk::Exif : Walk::Plain;

  // Each step starts on a marker's FF and moves on by at least two bytes.
  // Erased flash (all zeros, or all FF fill bytes) after a surviving header
  // would otherwise be walked two bytes at a time to the end of the card:
  // no marker segment of a real header lies that far in.
  const uint64_t walkLimit = GetScanOptions().maxRawFileSize;
  uint64_t p = 2;
  bool haveFrame = false;
  uint16_t width = 0, height = 0;
  while (true) {
    uint8_t mark, code;
    if (p > walkLimit || !r.U8(p, &mark) || mark != 0xFF || !r.U8(p + 1, &code)) return 0;
    if (code == 0xFF) {  // a fill byte: no length
      p += 2;
      continue;
    }
    uint16_t length;
    if (!r.Be16(p + 2, &length)) return 0;
    if (code == kSOF0) {
      uint8_t precision, components;
      if (!r.U8(p + 4, &precision) || !r.Be16(p + 5, &height) || !r.Be16(p + 7, &width) ||
          !r.U8(p + 9, &components)) {
        return 0;
      }
      if (walk != Walk::Jfif && precision != 8) return 0;
      if (walk == Walk::Plain && components != 3) return 0;
      haveFrame = true;
    } else if (code == kSOS) {
      // Without a baseline frame (a progressive file) there is no size to
      // bound the search by.
      if (!haveFrame) return 0;
      if (walk == Walk::Plain) {
        uint8_t components;
        if (!r.U8(p + 4, &components) || components != 3) return 0;
      }
      p += 2 + uint64_t{length};
      break;
    }
    p += 2 + uint64_t{length};
  }

  const uint64_t limit = uint64_t{width} * height * 3;
  const uint8_t marker[] = {0xFF, 0xD9};
  int64_t end = r.Find(marker, sizeof(marker), p, p + limit);
  if (end >= 0) {
    record->size = static_cast<uint64_t>(end) + 2;
    record->codedDataBroken = !CodedDataClean(r, p, static_cast<uint64_t>(end));
    return 1;
  }
  // Not found within the bound: the file ends where the search gave up,
  // provided the bytes searched were all there.
  if (limit > 0 && !r.ByteAt(p + limit - 1)) return 0;
  record->size = p + limit + 2;
  return 1;
}
