#include "raw/media/FileMP3Analyser.h"

#include <algorithm>
#include <cstring>

#include "fs/FileTypeCode.h"
#include "raw/ByteWindowReader.h"
#include "raw/CarveLimit.h"

namespace {

constexpr int kMaxZeroPadding = 512;
constexpr uint64_t kId3v1Size = 128;

// MPEG audio frame header fields.
uint32_t VersionBits(uint32_t h) { return (h >> 19) & 3; }  // 11 MPEG-1, 10 MPEG-2, 00 MPEG-2.5
uint32_t LayerBits(uint32_t h) { return (h >> 17) & 3; }    // 11 layer I, 10 layer II, 01 layer III
uint32_t BitrateIndex(uint32_t h) { return (h >> 12) & 15; }
uint32_t SampleRateIndex(uint32_t h) { return (h >> 10) & 3; }
uint32_t Padding(uint32_t h) { return (h >> 9) & 1; }

bool IsValidFrameHeader(uint32_t h) {
  return (h & 0xFFE00000u) == 0xFFE00000u && VersionBits(h) != 1 && LayerBits(h) != 0 && BitrateIndex(h) != 0 &&
         BitrateIndex(h) != 15 && SampleRateIndex(h) != 3 && (h & 3) != 2;  // emphasis 10 is reserved
}

// Frames of one stream share version, layer and sample rate.
constexpr uint32_t kStreamMask = 0xFFFE0C00u;

// kbit/s by index 1-14: MPEG-1 layers I, II, III; MPEG-2 and 2.5 layer I,
// layers II and III.
constexpr uint16_t kBitrates[5][14] = {
    {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};

// Hz by index 0-2 for MPEG-1, MPEG-2, MPEG-2.5.
constexpr uint32_t kSampleRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

uint32_t FrameLength(uint32_t h) {
  const bool mpeg1 = VersionBits(h) == 3;
  const uint32_t layer = 4 - LayerBits(h);  // 1, 2 or 3
  const uint32_t table = mpeg1 ? layer - 1 : (layer == 1 ? 3 : 4);
  const uint32_t bitrate = kBitrates[table][BitrateIndex(h) - 1] * 1000u;
  const uint32_t rate = kSampleRates[mpeg1 ? 0 : (VersionBits(h) == 2 ? 1 : 2)][SampleRateIndex(h)];
  if (layer == 1) return (12 * bitrate / rate + Padding(h)) * 4;
  // Layer III of MPEG-2 and 2.5 carries half the samples per frame.
  const uint32_t factor = (layer == 3 && !mpeg1) ? 72 : 144;
  return factor * bitrate / rate + Padding(h);
}

bool HeaderAt(ByteWindowReader& reader, uint64_t position, uint32_t* header) {
  return reader.Be32(position, header) && IsValidFrameHeader(*header);
}

// Size of the ID3 version 2 tag at the start, header and footer included;
// 0 when there is none of version 2.2 to 2.4.
uint64_t Id3v2Size(const uint8_t* tag) {
  if (std::memcmp(tag, "ID3", 3) != 0 || tag[3] < 2 || tag[3] > 4 || tag[4] == 0xFF) return 0;
  uint64_t size = 0;
  for (int i = 6; i < 10; ++i) {
    if (tag[i] & 0x80) return 0;
    size = (size << 7) | tag[i];
  }
  const bool footer = tag[3] == 4 && (tag[5] & 0x10);
  return size + 10 + (footer ? 10 : 0);
}

}  // namespace

void FileMP3Analyser::RegisterSignatures(std::vector<SignatureEntry>& list) { Register(list, "ID3"); }

int FileMP3Analyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  if (Id3v2Size(sector) == 0) return 0;
  record->fileType = qm::FILE_TYPE_MP3;
  return 1;
}

int FileMP3Analyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader reader(device, record->startSector);
  const uint8_t* tag = reader.ByteAt(0, 10);
  if (!tag) return 0;
  const uint64_t limit = CarveLimit(device, record->startSector);
  uint64_t position = Id3v2Size(tag);
  if (position == 0 || position >= limit) return 0;
  // Some writers pad the tag beyond its stated size.
  for (int skipped = 0; skipped < kMaxZeroPadding; ++skipped) {
    uint8_t byte = 0;
    if (!reader.U8(position, &byte)) return 0;
    if (byte != 0) break;
    ++position;
  }

  uint32_t first = 0;
  if (!HeaderAt(reader, position, &first)) return 0;
  uint32_t header = first;
  do {
    uint64_t next = position + FrameLength(header);
    if (next > limit) break;  // a frame cut off by the device's end
    position = next;
  } while (position < limit && HeaderAt(reader, position, &header) &&
           (header & kStreamMask) == (first & kStreamMask));

  const uint8_t* v1 = reader.ByteAt(position, 3);
  if (v1 && std::memcmp(v1, "TAG", 3) == 0 && position + kId3v1Size <= limit) position += kId3v1Size;
  record->size = position;
  return 1;
}
