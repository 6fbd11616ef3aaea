#include "raw/media/FileAnalyser_ogg.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "fs/FileTypeCode.h"
#include "raw/ByteWindowReader.h"
#include "raw/CarveLimit.h"

namespace {

constexpr uint64_t kPageHeaderMax = 27 + 255;
constexpr uint64_t kPageSizeMax = 65307;
// A stream cut off before its end-of-stream page is kept only when it is
// longer than this: shorter runs of pages are mostly fragments.
constexpr uint64_t kLargestFragment = 3072;
// Streams begun together in one file (a video's Theora and Vorbis).
constexpr size_t kMostStreams = 64;

// The page checksum: CRC-32 with the polynomial 04C11DB7, most significant
// bit first, no reflection, initial value and final XOR 0.
const std::array<uint32_t, 256>& CrcTable() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      for (int b = 0; b < 8; ++b) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
      t[i] = r;
    }
    return t;
  }();
  return table;
}

uint32_t PageCrc(const uint8_t* page, uint64_t size) {
  const auto& table = CrcTable();
  uint32_t crc = 0;
  for (uint64_t i = 0; i < size; ++i) {
    uint8_t b = (i >= 22 && i < 26) ? 0 : page[i];  // the checksum field counts as zeros
    crc = (crc << 8) ^ table[((crc >> 24) ^ b) & 0xFF];
  }
  return crc;
}

}  // namespace

void FileAnalyser_ogg::RegisterSignatures(std::vector<SignatureEntry>& list) { Register(list, {'O', 'g', 'g', 'S', 0x00}); }

int FileAnalyser_ogg::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  // Only a page that begins a logical stream starts a file.
  if (std::memcmp(sector, "OggS\0", 5) != 0 || !(sector[5] & 0x02)) return 0;
  if (std::memcmp(sector + 28, "\x80theora", 7) == 0)
    record->fileType = qm::FILE_TYPE_OGM;
  else if (std::memcmp(sector + 120, "\x80theora", 7) == 0)
    record->fileType = qm::FILE_TYPE_OGV;
  else if (std::memcmp(sector + 28, "OpusHead", 8) == 0)
    record->fileType = qm::FILE_TYPE_OPUS;
  else
    record->fileType = qm::FILE_TYPE_OGG;
  return 1;
}

int FileAnalyser_ogg::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader reader(device, record->startSector);
  const uint64_t limit = CarveLimit(device, record->startSector);
  std::vector<uint32_t> open;  // serial numbers of the streams begun and not yet ended
  bool begun = false;          // a page other than a first page was met
  bool ended = false;
  uint64_t position = 0;
  while (position < limit) {
    const uint8_t* head = reader.ByteAt(position, 27);
    if (!head || std::memcmp(head, "OggS\0", 5) != 0) break;
    uint64_t segments = head[26];
    const uint8_t* page = reader.ByteAt(position, 27 + segments);
    if (!page) break;
    uint64_t size = 27 + segments;
    for (uint64_t i = 0; i < segments; ++i) size += page[27 + i];
    if (size > kPageSizeMax || size > limit - position) break;
    page = reader.ByteAt(position, size);
    if (!page || PageCrc(page, size) != ByteSpan(page, 27).Le32At(22)) break;

    const uint8_t flags = page[5];
    const uint32_t serial = ByteSpan(page, 27).Le32At(14);
    auto it = std::find(open.begin(), open.end(), serial);
    if (flags & 0x02) {
      // First pages all come before any other page of the file.
      if (begun || it != open.end() || open.size() >= kMostStreams) break;
      open.push_back(serial);
      it = open.end() - 1;
    } else {
      if (it == open.end()) break;
      begun = true;
    }
    position += size;
    if (flags & 0x04) {
      open.erase(it);
      if (open.empty()) {
        ended = true;
        break;
      }
    }
  }
  if (!ended && position <= kLargestFragment) return 0;
  record->size = position;
  return 1;
}
