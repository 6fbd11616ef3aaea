#include "raw/images/FileJPGAnalyser.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "fs/ScanOptions.h"
#include "raw/ByteWindowReader.h"
#include "raw/CarveLimit.h"

namespace {

constexpr uint8_t kSOF0 = 0xC0;
constexpr uint8_t kSOS = 0xDA;
constexpr uint8_t kAPP2 = 0xE2;
constexpr uint8_t kAPP3 = 0xE3;
constexpr uint32_t kPicturesMax = 64;
constexpr char kXmp[] = "http://ns.adobe.com/xap/1.0/";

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

// A multi-picture file's index (APP2 "MPF" at segment p): the end of the
// last picture it lists, counted from the file's start, or 0. Offsets are
// counted from the index's TIFF header; the first picture is this one.
uint64_t MultiPictureEnd(ByteWindowReader& r, uint64_t p, uint16_t length) {
  const uint64_t base = p + 8;
  const uint8_t* order = r.ByteAt(base, 8);
  if (!order || length < 8 + 8) return 0;
  const bool big = order[0] == 'M';
  if (std::memcmp(order, big ? "MM\0*" : "II*\0", 4) != 0) return 0;
  auto u16 = [&](uint64_t at, uint16_t* v) { return big ? r.Be16(at, v) : r.Le16(at, v); };
  auto u32 = [&](uint64_t at, uint32_t* v) { return big ? r.Be32(at, v) : r.Le32(at, v); };
  uint32_t ifd;
  uint16_t tags;
  if (!u32(base + 4, &ifd) || ifd >= length || !u16(base + ifd, &tags) || tags > 64) return 0;
  for (uint16_t i = 0; i < tags; ++i) {
    const uint64_t entry = base + ifd + 2 + uint64_t{i} * 12;
    uint16_t tag;
    uint32_t count, offset;
    if (!u16(entry, &tag) || !u32(entry + 4, &count) || !u32(entry + 8, &offset)) return 0;
    if (tag != 0xB002) continue;
    const uint32_t pictures = count / 16;
    if (pictures < 2 || pictures > kPicturesMax || count % 16 != 0) return 0;
    uint64_t end = 0;
    for (uint32_t k = 1; k < pictures; ++k) {
      uint32_t size, at;
      if (!u32(base + offset + k * 16 + 4, &size) || !u32(base + offset + k * 16 + 8, &at) || at == 0) return 0;
      // Each listed picture begins with its own start-of-image marker.
      const uint8_t* soi = r.ByteAt(base + at, 2);
      if (!soi || soi[0] != 0xFF || soi[1] != 0xD8) return 0;
      end = std::max(end, base + at + size);
    }
    return end;
  }
  return 0;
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
  // XMP may come first, where Exif is stripped.
  if (s[3] != 0xDB && !EqualsNoCase(s + 6, "JFIF") && !EqualsNoCase(s + 6, "EXIF") &&
      !(s[3] == 0xE1 && std::memcmp(s + 6, kXmp, sizeof(kXmp) - 1) == 0))
    return 0;
  record->fileType = GetType();
  return 1;
}

int FileJPGAnalyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader r(device, record->startSector);
  const uint8_t* id = r.ByteAt(6, 4);
  if (!id) return 0;
  Walk walk = EqualsNoCase(id, "JFIF") ? Walk::Jfif
              : EqualsNoCase(id, "EXIF") || EqualsNoCase(id, "http") ? Walk::Exif
                                                                       : Walk::Plain;
  uint64_t picturesEnd = 0;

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
    } else if (code == kAPP2 && !picturesEnd) {
      const uint8_t* tag = r.ByteAt(p + 4, 4);
      if (tag && std::memcmp(tag, "MPF\0", 4) == 0) {
        picturesEnd = MultiPictureEnd(r, p, length);
        if (picturesEnd) record->fileType = qm::FILE_TYPE_MPO;
      }
    } else if (code == kAPP3) {
      const uint8_t* tag = r.ByteAt(p + 4, 8);
      if (tag && std::memcmp(tag, "_JPSJPS_", 8) == 0) record->fileType = qm::FILE_TYPE_JPS;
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
    // The further pictures follow the first.
    record->size = std::min(std::max(record->size, picturesEnd), CarveLimit(device, record->startSector));
    return 1;
  }
  // Not found within the bound: the file ends where the search gave up,
  // provided the bytes searched were all there.
  if (limit > 0 && !r.ByteAt(p + limit - 1)) return 0;
  record->size = std::min(p + limit + 2, CarveLimit(device, record->startSector));
  return 1;
}
