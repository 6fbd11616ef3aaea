#include "raw/docs/FileZIPAnalyser.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "fs/FileTypeCode.h"
#include "raw/ByteWindowReader.h"
#include "raw/CarveLimit.h"

namespace {

constexpr uint16_t kMaxNameLength = 4096;
constexpr uint16_t kFlagDescriptor = 0x0008;
// Entries whose names decide the document type.
constexpr int kNamedEntries = 64;

bool KnownMethod(uint16_t m) { return m <= 20 || (m >= 93 && m <= 99); }

// What the entry names tell about the document an archive holds.
class DocumentKind {
public:
  void Entry(int index, std::string_view name, std::string_view storedData) {
    if (index == 0 && name == "mimetype") {
      if (storedData == "application/epub+zip") mimeType_ = qm::FILE_TYPE_EPUB;
      if (storedData == "application/vnd.oasis.opendocument.text") mimeType_ = qm::FILE_TYPE_ODT;
    }
    if (name == "[Content_Types].xml") contentTypes_ = true;
    if (name == "AndroidManifest.xml") android_ = true;
    if (name == "META-INF/MANIFEST.MF") jarManifest_ = true;
    if (!officePart_) {
      if (name.substr(0, 5) == "word/") officePart_ = qm::FILE_TYPE_DOCX;
      if (name.substr(0, 3) == "xl/") officePart_ = qm::FILE_TYPE_XLSX;
      if (name.substr(0, 4) == "ppt/") officePart_ = qm::FILE_TYPE_PPTX;
    }
  }
  int32_t Type() const {
    if (mimeType_) return mimeType_;
    if (android_) return qm::FILE_TYPE_APK;
    if (contentTypes_ && officePart_) return officePart_;
    if (jarManifest_) return qm::FILE_TYPE_JAR;
    return qm::FILE_TYPE_ZIP;
  }

private:
  int32_t mimeType_ = 0;
  int32_t officePart_ = 0;
  bool contentTypes_ = false;
  bool android_ = false;
  bool jarManifest_ = false;
};

// The end of an entry's data written with a data descriptor (sizes not
// known when its header was written): the descriptor whose compressed size
// matches the distance from the data's start, with its signature, or
// without it right before the next header; the sizes are 64-bit when the
// entry has a ZIP64 extra field. 0 when none is found.
uint64_t DescriptorEnd(ByteWindowReader& reader, uint64_t dataStart, uint64_t limit, bool zip64) {
  uint64_t from = dataStart;
  while (from < limit) {
    int64_t found = reader.Find("PK", 2, from, limit);
    if (found < 0) return 0;
    const uint64_t at = static_cast<uint64_t>(found);
    const uint64_t length = at - dataStart;
    uint8_t b2 = 0, b3 = 0;
    if (reader.U8(at + 2, &b2) && reader.U8(at + 3, &b3)) {
      uint32_t c32;
      uint64_t c64;
      if (b2 == 7 && b3 == 8) {
        if (zip64 && reader.Le64(at + 8, &c64) && c64 == length) return at + 24;
        if (!zip64 && reader.Le32(at + 8, &c32) && c32 == length) return at + 16;
      }
      const bool header = (b2 == 3 && b3 == 4) || (b2 == 1 && b3 == 2) || (b2 == 5 && b3 == 6);
      if (header) {
        if (zip64 && length >= 20 && reader.Le64(at - 16, &c64) && c64 == length - 20) return at;
        if (!zip64 && length >= 12 && reader.Le32(at - 8, &c32) && c32 == length - 12) return at;
      }
    }
    from = at + 1;
  }
  return 0;
}

// The ZIP64 block of a local header's extra field: where its data starts
// and how long it is. False when the header has none.
bool Zip64Extra(ByteWindowReader& reader, uint64_t extra, uint16_t extraLength, uint64_t* data, uint16_t* length) {
  uint64_t at = extra;
  const uint64_t end = extra + extraLength;
  while (at + 4 <= end) {
    uint16_t id;
    if (!reader.Le16(at, &id) || !reader.Le16(at + 2, length)) return false;
    if (id == 1) {
      *data = at + 4;
      return true;
    }
    at += 4ull + *length;
  }
  return false;
}

struct LocalHeader {
  uint64_t next = 0;  // after the entry's data (and its descriptor)
  bool valid = false;
  bool capped = false;  // the data's stated length runs past the limit
};

LocalHeader StepOverEntry(ByteWindowReader& reader, uint64_t at, uint64_t limit, int index, DocumentKind* kind) {
  LocalHeader out;
  const uint8_t* p = reader.ByteAt(at, 30);
  if (!p) return out;
  ByteSpan h(p, 30);
  const uint16_t flags = h.Le16At(6);
  const uint16_t method = h.Le16At(8);
  uint64_t compressed = h.Le32At(18);
  const uint32_t original = h.Le32At(22);
  const uint16_t nameLength = h.Le16At(26);
  const uint16_t extraLength = h.Le16At(28);
  if (!KnownMethod(method) || nameLength == 0 || nameLength > kMaxNameLength) return out;
  const uint64_t dataStart = at + 30 + nameLength + extraLength;
  uint64_t zip64Data = 0;
  uint16_t zip64Length = 0;
  const bool zip64 = Zip64Extra(reader, at + 30 + nameLength, extraLength, &zip64Data, &zip64Length);
  if (zip64 && compressed == 0xFFFFFFFFu) {
    // The original size comes first when its own field is all ones.
    const uint64_t field = original == 0xFFFFFFFFu ? 8 : 0;
    uint64_t wide;
    if (field + 8 <= zip64Length && reader.Le64(zip64Data + field, &wide)) compressed = wide;
  }

  const uint8_t* name = index < kNamedEntries ? reader.ByteAt(at + 30, nameLength) : nullptr;
  if (name) {
    std::string nameText(reinterpret_cast<const char*>(name), nameLength);
    std::string stored;
    const uint8_t* data = nullptr;
    if (method == 0 && !(flags & kFlagDescriptor) && compressed <= 128) data = reader.ByteAt(dataStart, compressed);
    if (data) stored.assign(reinterpret_cast<const char*>(data), compressed);
    kind->Entry(index, nameText, stored);
  }

  if (flags & kFlagDescriptor) {
    out.next = DescriptorEnd(reader, dataStart, limit, zip64);
    out.valid = out.next != 0;
    return out;
  }
  out.next = dataStart + std::min(compressed, limit);
  out.capped = out.next > limit;
  out.valid = true;
  return out;
}

}  // namespace

void FileZIPAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) { Register(list, {'P', 'K', 0x03, 0x04}); }

int FileZIPAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  if (std::memcmp(sector, "PK\x03\x04", 4) != 0 || archive_.Inside(record->startSector)) return 0;
  record->fileType = qm::FILE_TYPE_ZIP;
  return 1;
}

int FileZIPAnalyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader reader(device, record->startSector);
  const uint64_t limit = CarveLimit(device, record->startSector);
  DocumentKind kind;
  uint64_t position = 0;
  uint64_t walked = 0;  // the end of the records seen, not stretched to the limit
  int entries = 0;
  while (position < limit) {
    const uint8_t* p = reader.ByteAt(position, 4);
    if (!p || p[0] != 'P' || p[1] != 'K') break;
    uint64_t next = 0;
    bool end = false;
    if (p[2] == 3 && p[3] == 4) {
      LocalHeader entry = StepOverEntry(reader, position, limit, entries, &kind);
      if (!entry.valid) break;
      ++entries;
      if (entry.capped) {
        position = limit;
        break;
      }
      next = entry.next;
    } else if (p[2] == 1 && p[3] == 2) {
      const uint8_t* c = reader.ByteAt(position, 46);
      if (!c) break;
      ByteSpan central(c, 46);
      next = position + 46 + central.Le16At(28) + central.Le16At(30) + central.Le16At(32);
    } else if (p[2] == 6 && p[3] == 6) {  // ZIP64 end of central directory
      uint64_t length;
      if (!reader.Le64(position + 4, &length) || length > limit) break;
      next = position + 12 + length;
    } else if (p[2] == 6 && p[3] == 7) {  // ZIP64 end locator
      next = position + 20;
    } else if (p[2] == 5 && p[3] == 5) {  // central directory signature
      uint16_t length;
      if (!reader.Le16(position + 4, &length)) break;
      next = position + 6 + length;
    } else if (p[2] == 5 && p[3] == 6) {
      uint16_t comment;
      if (!reader.Le16(position + 20, &comment)) break;
      next = position + 22 + comment;
      end = true;
    } else {
      break;
    }
    if (next > limit) {
      position = limit;
      break;
    }
    position = next;
    walked = position;
    if (end) break;
  }
  if (entries == 0) return 0;
  record->size = std::min(position, limit);
  record->fileType = kind.Type();
  archive_.Cover(record->startSector, walked);
  return 1;
}
