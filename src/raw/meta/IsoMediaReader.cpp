/*
 * Reads capture time and camera model from ISO base media files. ReadIsoMediaMetadata walks the
 * top-level boxes, reading only their headers, and loads the body of a moov or meta box up to 1
 * MiB. In a moov it reads the movie header's creation time and the QuickTime user-data make and
 * model. In a meta it finds the Exif item's extent through iinf and iloc, reads that extent from
 * the file and passes it to ReadTiffMetadata. Every nested walk stays inside its parent's contents
 * and stops at 64 boxes.
 */
#include "raw/meta/IsoMediaReader.h"

#include <algorithm>
#include <string>
#include <vector>

#include "fs/FileTime.h"
#include "raw/meta/ExifReader.h"

namespace qm::raw {

namespace {

constexpr int kMaxBoxes = 64;
constexpr uint64_t kMaxBoxRead = 1u << 20;
// Seconds between the movie header's epoch and the Unix epoch.
constexpr int64_t kSeconds1904To1970 = 2082844800;

uint32_t Tag(const char* t) {
  return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 | uint8_t(t[3]);
}

struct Box {
  uint32_t type = 0;
  uint64_t at = 0;      // of the header
  uint64_t body = 0;    // offset of the contents
  uint64_t size = 0;    // contents only
};

// The box at offset among [offset, end) of bytes; false when it does not
// lie inside.
bool BoxAt(ByteSpan bytes, uint64_t offset, uint64_t end, Box* box) {
  uint32_t size32 = 0;
  if (end > bytes.size() || offset >= end || !bytes.Be32(offset, &size32) || !bytes.Be32(offset + 4, &box->type)) {
    return false;
  }
  uint64_t size = size32, header = 8;
  // A size of 1 means a 64-bit size follows the type, and a size of 0 means the box runs to end.
  if (size32 == 1) {
    if (!bytes.Be64(offset + 8, &size)) return false;
    header = 16;
  } else if (size32 == 0) {
    size = end - offset;
  }
  if (size < header || size > end - offset) return false;
  box->at = offset;
  box->body = offset + header;
  box->size = size - header;
  return true;
}

// Children of the box whose contents are [from, end) of bytes, one by one.
template <typename Visit>
void ForChildren(ByteSpan bytes, uint64_t from, uint64_t end, Visit visit) {
  Box child;
  for (int i = 0; i < kMaxBoxes && BoxAt(bytes, from, end, &child); ++i) {
    if (!visit(child)) return;
    // A child whose size reaches end makes the next BoxAt fail on offset >= end, which ends the
    // walk.
    from = child.body + child.size;
  }
}

uint64_t MovieTime(ByteSpan mvhd) {
  uint8_t version = 0;
  uint64_t seconds = 0;
  uint32_t s32 = 0;
  if (!mvhd.U8(0, &version)) return 0;
  if (version == 1) {
    if (!mvhd.Be64(4, &seconds)) return 0;
  } else {
    if (!mvhd.Be32(4, &s32)) return 0;
    seconds = s32;
  }
  // Version 1 stores a 64-bit time after the version and flags, and other versions store a 32-bit
  // one. Zero, or more than 2^40 seconds, counts as unknown.
  if (seconds == 0 || seconds > (uint64_t{1} << 40)) return 0;
  return FileTimeFromUnix(static_cast<int64_t>(seconds) - kSeconds1904To1970);
}

// QuickTime user-data text: length, language, text.
std::string UserText(ByteSpan body) {
  uint16_t length = 0;
  if (!body.Be16(0, &length) || !body.Has(4, length)) return {};
  return std::string(reinterpret_cast<const char*>(body.data() + 4), length);
}

void ReadUserData(ByteSpan bytes, const Box& udta, CarvedMetadata* out) {
  std::string make, model;
  ForChildren(bytes, udta.body, udta.body + udta.size, [&](const Box& b) {
    const ByteSpan body = bytes.Slice(b.body, b.size);
    if (b.type == Tag("\xA9mak")) make = UserText(body);
    if (b.type == Tag("\xA9mod")) model = UserText(body);
    return true;
  });
  // The model is preferred, and the make stands in only when there is no model.
  if (!model.empty()) {
    out->cameraModel = model;
  } else if (!make.empty()) {
    out->cameraModel = make;
  }
}

void ReadMovie(ByteSpan moov, CarvedMetadata* out) {
  ForChildren(moov, 0, moov.size(), [&](const Box& b) {
    if (b.type == Tag("mvhd")) {
      if (const uint64_t t = MovieTime(moov.Slice(b.body, b.size))) out->captureTime = t;
    } else if (b.type == Tag("udta")) {
      ReadUserData(moov, b, out);
    }
    return true;
  });
}

// Unsigned field of 0, 4 or 8 bytes.
bool Field(ByteSpan s, size_t* at, unsigned bytes, uint64_t* out) {
  uint32_t v32 = 0;
  if (bytes == 0) {
    *out = 0;
  } else if (bytes == 4) {
    if (!s.Be32(*at, &v32)) return false;
    *out = v32;
  } else if (bytes == 8) {
    if (!s.Be64(*at, out)) return false;
  } else {
    return false;
  }
  *at += bytes;
  return true;
}

// The item id of the first "Exif" item of an iinf box's contents.
bool ExifItem(ByteSpan iinf, uint32_t* item) {
  uint8_t version = 0;
  if (!iinf.U8(0, &version)) return false;
  // After the version and flags, the entry count is 16 bits in version 0 and 32 bits otherwise, so
  // entries start at offset 6 or 8.
  const uint64_t first = version == 0 ? 6 : 8;
  bool found = false;
  ForChildren(iinf, first, iinf.size(), [&](const Box& b) {
    uint8_t v = 0;
    // Only infe version 2 and later carry an item type. The id is 16 bits in version 2 and 32 bits
    // later, and a 16-bit protection index follows it before the type.
    if (b.type != Tag("infe") || !iinf.U8(b.body, &v) || v < 2) return true;
    uint32_t id = 0, type = 0;
    uint16_t id16 = 0;
    if (v == 2) {
      if (!iinf.Be16(b.body + 4, &id16) || !iinf.Be32(b.body + 8, &type)) return true;
      id = id16;
    } else if (!iinf.Be32(b.body + 4, &id) || !iinf.Be32(b.body + 10, &type)) {
      return true;
    }
    if (type != Tag("Exif")) return true;
    *item = id;
    found = true;
    return false;
  });
  return found;
}

// The file offset and length of the first extent of item in an iloc box.
bool ItemExtent(ByteSpan iloc, uint32_t item, uint64_t* offset, uint64_t* length) {
  uint8_t version = 0, sizes = 0, sizes2 = 0;
  if (!iloc.U8(0, &version) || version > 2 || !iloc.U8(4, &sizes) || !iloc.U8(5, &sizes2)) return false;
  // Field widths in bytes come from the nibbles after the version and flags. A width other than 0,
  // 4 or 8 makes Field fail.
  const unsigned offsetSize = sizes >> 4, lengthSize = sizes & 15, baseSize = sizes2 >> 4;
  const unsigned indexSize = version ? (sizes2 & 15) : 0;
  size_t at = 6;
  uint64_t count = 0;
  if (version < 2) {
    uint16_t c = 0;
    if (!iloc.Be16(at, &c)) return false;
    count = c;
    at += 2;
  } else if (!Field(iloc, &at, 4, &count)) {
    return false;
  }
  for (uint64_t i = 0; i < count && i < 4096; ++i) {
    uint64_t id = 0, base = 0, extents = 0, extentOffset = 0, extentLength = 0, index = 0;
    uint16_t id16 = 0, ext16 = 0;
    if (version < 2) {
      if (!iloc.Be16(at, &id16)) return false;
      id = id16;
      at += 2;
    } else if (!Field(iloc, &at, 4, &id)) {
      return false;
    }
    if (version >= 1) at += 2;  // construction method
    at += 2;                    // data reference index
    if (!Field(iloc, &at, baseSize, &base) || !iloc.Be16(at, &ext16)) return false;
    at += 2;
    extents = ext16;
    for (uint64_t e = 0; e < extents; ++e) {
      if (!Field(iloc, &at, indexSize, &index) || !Field(iloc, &at, offsetSize, &extentOffset) ||
          !Field(iloc, &at, lengthSize, &extentLength)) {
        return false;
      }
      if (id == item && e == 0) {
        // The sum of base and offset must not overflow. Only the item's first extent is reported.
        if (extentOffset > UINT64_MAX - base) return false;
        *offset = base + extentOffset;
        *length = extentLength;
        return true;
      }
    }
  }
  return false;
}

void ReadHeifExif(CarvedBytes& bytes, ByteSpan meta, CarvedMetadata* out) {
  uint32_t item = 0;
  uint64_t offset = 0, length = 0;
  bool haveItem = false, haveExtent = false;
  Box iloc{};
  ForChildren(meta, 4, meta.size(), [&](const Box& b) {
    // A later iinf or iloc replaces an earlier one. Both are needed before the extent is looked
    // up.
    if (b.type == Tag("iinf")) haveItem = ExifItem(meta.Slice(b.body, b.size), &item);
    if (b.type == Tag("iloc")) iloc = b;
    return true;
  });
  if (haveItem && iloc.type) haveExtent = ItemExtent(meta.Slice(iloc.body, iloc.size), item, &offset, &length);
  if (!haveExtent || length < 8) return;
  // The extent's offset counts from the start of the file. At most 64 KiB of it is read, and that
  // read spends the extra-read budget unless a cache already covers it.
  const ByteSpan exif = bytes.Read(offset, std::min<uint64_t>(length, CarvedBytes::kEndBytes));
  // The item begins with the offset of the TIFF header past its own four bytes.
  uint32_t skip = 0;
  // Be32 fails on fewer than four bytes, so exif.size() - 4 cannot wrap.
  if (!exif.Be32(0, &skip) || skip > exif.size() - 4) return;
  ReadTiffMetadata(exif.From(4 + size_t{skip}), out);
}

}  // namespace

bool ReadIsoMediaMetadata(CarvedBytes& bytes, CarvedMetadata* out) {
  // The file type, a picture's item boxes and a streamable movie's header
  // lie in the first 64 KiB; a movie header written last, in the last.
  bytes.Head();
  uint64_t offset = 0;
  for (int i = 0; i < kMaxBoxes && offset + 8 <= bytes.Size(); ++i) {
    // Header reads inside the first 64 KiB come from the head loaded above. Reads past it count
    // against the extra-read budget.
    const ByteSpan header = bytes.Read(offset, std::min<uint64_t>(16, bytes.Size() - offset));
    uint64_t size = 0;
    uint32_t size32 = 0, type = 0;
    if (!header.Be32(0, &size32) || !header.Be32(4, &type)) return false;
    const uint64_t headerSize = size32 == 1 ? 16 : 8;
    if (size32 == 1) {
      if (!header.Be64(8, &size)) return false;
    } else {
      size = size32 == 0 ? bytes.Size() - offset : size32;
    }
    // A box that claims to run past the file ends the walk, and whatever was found so far is kept.
    if (size < headerSize || size > bytes.Size() - offset) break;
    if (type == Tag("moov") || type == Tag("meta")) {
      // A body over 1 MiB is cut to its first MiB. A read that goes over the budget gives an empty
      // span, so that box yields nothing.
      const ByteSpan body = bytes.Read(offset + headerSize, std::min(size - headerSize, kMaxBoxRead));
      if (type == Tag("moov")) {
        ReadMovie(body, out);
      } else {
        // The meta body is copied because ReadHeifExif's own Read of the Exif extent may replace
        // the buffer that body points into.
        std::vector<uint8_t> copy(body.data(), body.data() + body.size());
        ReadHeifExif(bytes, ByteSpan(copy.data(), copy.size()), out);
      }
    }
    offset += size;
  }
  return out->captureTime != 0 || !out->cameraModel.empty();
}

}  // namespace qm::raw
