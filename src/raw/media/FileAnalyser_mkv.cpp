#include "raw/media/FileAnalyser_mkv.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "fs/FileTypeCode.h"
#include "raw/ByteWindowReader.h"
#include "raw/CarveLimit.h"

namespace {

constexpr uint64_t kSegmentWithin = 512;

// An EBML variable-length integer at offset: its length comes from the
// leading zero bits of the first byte (a zero first byte is invalid). With
// keepMarker the length marker stays in the value, as element IDs are
// written. unknown is set when every value bit is one ("size unknown").
struct Vint {
  uint64_t value = 0;
  size_t length = 0;
  bool unknown = false;
};

bool ReadVint(ByteSpan bytes, size_t offset, bool keepMarker, Vint* out) {
  uint8_t first = 0;
  if (!bytes.U8(offset, &first) || first == 0) return false;
  size_t length = static_cast<size_t>(std::countl_zero(first)) + 1;
  if (!bytes.Has(offset, length)) return false;
  uint8_t valueMask = static_cast<uint8_t>(0xFF >> length);
  uint64_t value = keepMarker ? first : (first & valueMask);
  bool allOnes = (first & valueMask) == valueMask;
  for (size_t i = 1; i < length; ++i) {
    uint8_t b = bytes.data()[offset + i];
    value = (value << 8) | b;
    allOnes = allOnes && b == 0xFF;
  }
  out->value = value;
  out->length = length;
  out->unknown = !keepMarker && allOnes;
  return true;
}

// The DocType string among the EBML header's child elements, or false.
bool FindDocType(ByteSpan body, std::string_view* docType) {
  size_t offset = 0;
  while (offset < body.size()) {
    Vint id, size;
    if (!ReadVint(body, offset, true, &id) || !ReadVint(body, offset + id.length, false, &size)) return false;
    size_t data = offset + id.length + size.length;
    if (size.unknown || !body.Has(data, size.value)) return false;
    if (id.value == 0x4282) {
      std::string_view text(reinterpret_cast<const char*>(body.data() + data), static_cast<size_t>(size.value));
      // Strings may be padded with zero bytes.
      size_t end = text.find('\0');
      *docType = text.substr(0, end);
      return true;
    }
    offset = data + static_cast<size_t>(size.value);
  }
  return false;
}

// The elements a Segment holds at its top level, and those a Cluster holds.
bool IsSegmentChild(uint64_t id) {
  switch (id) {
    case 0x114D9B74: case 0x1549A966: case 0x1654AE6B: case 0x1F43B675: case 0x1C53BB6B:
    case 0x1941A469: case 0x1043A770: case 0x1254C367: case 0xEC: case 0xBF:
      return true;
    default:
      return false;
  }
}

bool IsClusterChild(uint64_t id) {
  switch (id) {
    case 0xE7: case 0xA3: case 0xA0: case 0xA7: case 0xAB: case 0x5854: case 0xAF: case 0xEC: case 0xBF:
      return true;
    default:
      return false;
  }
}

// An element header at the position: ID and size.
bool ReadHeader(ByteWindowReader& reader, uint64_t position, Vint* id, Vint* size) {
  // Near the device's end fewer than 16 bytes may be left.
  const uint8_t* bytes = reader.ByteAt(position, 16);
  const ByteSpan head = bytes ? ByteSpan(bytes, 16) : reader.SpanAt(position);
  return ReadVint(head, 0, true, id) && id->length <= 4 && ReadVint(head, id->length, false, size) &&
         size->length <= 8;
}

// A live recording leaves the Segment's size (and perhaps each Cluster's)
// unknown: its end is where the last element the Segment may hold ends.
uint64_t WalkUnknownSegment(ByteWindowReader& reader, uint64_t position, uint64_t limit) {
  bool inCluster = false;  // inside a Cluster of unknown size
  uint64_t end = position;
  while (position < limit) {
    Vint id, size;
    if (!ReadHeader(reader, position, &id, &size)) break;
    const uint64_t data = position + id.length + size.length;
    if (inCluster && IsClusterChild(id.value)) {
      if (size.unknown || size.value > limit - data) break;
      position = data + size.value;
      end = position;
      continue;
    }
    inCluster = false;
    if (!IsSegmentChild(id.value)) break;
    if (size.unknown) {
      if (id.value != 0x1F43B675) break;  // only a Cluster may leave its size open
      inCluster = true;
      position = data;
      end = position;
      continue;
    }
    if (size.value > limit - data) break;
    position = data + size.value;
    end = position;
  }
  return end;
}

}  // namespace

void FileAnalyser_mkv::RegisterSignatures(std::vector<SignatureEntry>& list) { Register(list, {0x1A, 0x45, 0xDF, 0xA3}); }

int FileAnalyser_mkv::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  if (std::memcmp(sector, "\x1A\x45\xDF\xA3", 4) != 0) return 0;
  record->fileType = qm::FILE_TYPE_MKV;
  return 1;
}

int FileAnalyser_mkv::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader reader(device, record->startSector);
  ByteSpan start = reader.SpanAt(0);
  Vint headerSize;
  if (!ReadVint(start, 4, false, &headerSize) || headerSize.unknown) return 0;
  uint64_t bodyStart = 4 + headerSize.length;
  if (headerSize.value >= kSegmentWithin) return 0;
  uint64_t segment = bodyStart + headerSize.value;
  if (segment >= kSegmentWithin || !start.Equals(segment, "\x18\x53\x80\x67", 4)) return 0;
  Vint segmentSize;
  if (!ReadVint(start, segment + 4, false, &segmentSize)) return 0;

  std::string_view docType;
  if (!FindDocType(start.Slice(bodyStart, headerSize.value), &docType)) return 0;
  if (docType == "matroska")
    record->fileType = qm::FILE_TYPE_MKV;
  else if (docType == "webm")
    record->fileType = qm::FILE_TYPE_WEBM;
  else
    record->fileType = qm::FILE_TYPE_EBML;

  uint64_t dataStart = segment + 4 + segmentSize.length;
  if (segmentSize.unknown) {
    const uint64_t end = WalkUnknownSegment(reader, dataStart, CarveLimit(device, record->startSector));
    if (end <= dataStart) return 0;
    record->size = end;
    return 1;
  }
  if (segmentSize.value == 0) return 0;
  if (segmentSize.value > ~0ull - dataStart) return 0;
  record->size = std::min(dataStart + segmentSize.value, CarveLimit(device, record->startSector));
  return 1;
}
