#include "raw/media/FileMP3Analyser.h"

#include <cstring>

#include "fs/ScanOptions.h"
#include "raw/ByteWindowReader.h"

namespace {

constexpr int kMaxZeroPadding = 512;

// MPEG audio frame header fields.
uint32_t VersionBits(uint32_t h) { return (h >> 19) & 3; }  // 11 MPEG-1, 10 MPEG-2, 00 MPEG-2.5
uint32_t LayerBits(uint32_t h) { return (h >> 17) & 3; }    // 11 layer I, 10 layer II, 01 layer III
uint32_t BitrateIndex(uint32_t h) { return (h >> 12) & 15; }
uint32_t SampleRateIndex(uint32_t h) { return (h >> 10) & 3; }

bool IsValidFrameHeader(uint32_t h) {
  return h >= 0xFFE00000u && VersionBits(h) != 1 && LayerBits(h) != 0 && BitrateIndex(h) != 0 &&
         BitrateIndex(h) != 15 && SampleRateIndex(h) != 3;
}

// kbit/s by index 1-14; columns: MPEG-1 layers I, II, III, then the other
// versions' layers I, II, III.
constexpr uint16_t kBitrates[14][6] = {
    {32, 32, 32, 32, 32, 8},         {64, 48, 40, 64, 48, 16},        {96, 56, 48, 96, 56, 24},
    {128, 64, 56, 128, 64, 32},      {160, 80, 64, 160, 80, 40},      {192, 96, 80, 192, 96, 80},
    {224, 112, 96, 224, 112, 56},    {256, 128, 112, 256, 128, 64},   {288, 160, 128, 288, 160, 128},
    {320, 192, 160, 320, 192, 160},  {352, 224, 192, 352, 224, 112},  {384, 256, 224, 384, 256, 128},
    {416, 320, 256, 416, 320, 256},  {448, 384, 320, 448, 384, 320},
};

// Hz by index 0-2; columns: MPEG-1, MPEG-2, MPEG-2.5.
constexpr uint32_t kSampleRates[3][3] = {{44100, 22050, 11025}, {48000, 24000, 12000}, {32000, 16000, 8000}};

// Frame length of a valid header. The length is the MPEG-1 layer III
// formula for every version and layer, with a few headers fixed by value.
uint32_t FrameLength(uint32_t h) {
  if (h == 0xFFF37054u || h == 0xFFF37074u) return 182;
  if (h == 0xFFF3A060u) return 313;
  if (h == 0xFFF3A260u) return 314;
  uint32_t layerColumn = 3 - LayerBits(h);  // 11 -> 0, 10 -> 1, 01 -> 2
  uint32_t column = (VersionBits(h) == 3 ? 0 : 3) + layerColumn;
  uint32_t bitrate = kBitrates[BitrateIndex(h) - 1][column];
  uint32_t rateColumn = VersionBits(h) == 3 ? 0 : (VersionBits(h) == 2 ? 1 : 2);
  uint32_t sampleRate = kSampleRates[SampleRateIndex(h)][rateColumn];
  uint32_t length = bitrate * 144000 / sampleRate;
  if ((h & 0x200) && bitrate != 40) ++length;
  return length;
}

bool HeaderAt(ByteWindowReader& reader, uint64_t position, uint32_t* header) {
  return reader.Be32(position, header) && IsValidFrameHeader(*header);
}

}  // namespace

void FileMP3Analyser::RegisterSignatures(std::vector<SignatureEntry>& list) { Register(list, "ID3"); }

int FileMP3Analyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  if (std::memcmp(sector, "ID3", 3) != 0) return 0;
  record->fileType = 40;
  return 1;
}

int FileMP3Analyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader reader(device, record->startSector);
  const uint8_t* tag = reader.ByteAt(0, 10);
  if (!tag || tag[3] != 3 || tag[4] != 0) return 0;  // only ID3 version 2.3
  uint64_t tagSize = 0;
  for (int i = 6; i < 10; ++i) {
    if (tag[i] & 0x80) return 0;
    tagSize = (tagSize << 7) | tag[i];
  }
  uint64_t position = tagSize + 10;
  for (int skipped = 0; skipped < kMaxZeroPadding; ++skipped) {
    uint8_t byte = 0;
    if (!reader.U8(position, &byte)) return 0;
    if (byte != 0) break;
    ++position;
  }

  const uint64_t limit = GetScanOptions().maxRawFileSize;
  uint32_t header = 0;
  while (HeaderAt(reader, position, &header)) {
    position += FrameLength(header);
    if (position > limit) break;
    if (!HeaderAt(reader, position, &header)) {
      // One stray byte between frames is tolerated; it stays counted.
      ++position;
      if (!HeaderAt(reader, position, &header)) break;
    }
  }

  // An ID3 version 1 tag (128 bytes) may follow the frames: where the walk
  // stopped, or one byte to either side of it (the walk counts one byte
  // past the last frame).
  for (uint64_t at = position - 1; at <= position + 1; ++at) {
    const uint8_t* p = reader.ByteAt(at, 3);
    if (p && std::memcmp(p, "TAG", 3) == 0) {
      position = at + 128;
      break;
    }
  }
  record->size = position;
  return 1;
}
