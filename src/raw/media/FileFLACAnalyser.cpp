#include "raw/media/FileFLACAnalyser.h"

#include <array>
#include <cstring>

#include "raw/ByteWindowReader.h"
#include "raw/CarveLimit.h"

namespace {

constexpr uint64_t kMetadataBlocksMax = 4096;
// Frames are at most this long when STREAMINFO leaves the largest frame
// size unknown (a frame holds at most 65535 samples of 8 channels of 32 bits).
constexpr uint64_t kFrameMax = 16u << 20;

const std::array<uint16_t, 256>& Crc16Table() {
  static const std::array<uint16_t, 256> table = [] {
    std::array<uint16_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint16_t r = static_cast<uint16_t>(i << 8);
      for (int b = 0; b < 8; ++b) {
        r = (r & 0x8000) ? static_cast<uint16_t>((r << 1) ^ 0x8005) : static_cast<uint16_t>(r << 1);
      }
      t[i] = r;
    }
    return t;
  }();
  return table;
}

uint8_t Crc8(const uint8_t* bytes, size_t length) {
  uint8_t crc = 0;
  for (size_t i = 0; i < length; ++i) {
    crc ^= bytes[i];
    for (int b = 0; b < 8; ++b) {
      crc = (crc & 0x80) ? static_cast<uint8_t>((crc << 1) ^ 0x07) : static_cast<uint8_t>(crc << 1);
    }
  }
  return crc;
}

// A frame header at h (up to 16 bytes readable): its sync code, its fields'
// reserved values and its CRC-8. Gives the samples the frame holds.
bool FrameHeader(const uint8_t* h, size_t available, uint32_t* samples) {
  if (available < 6 || h[0] != 0xFF || (h[1] & 0xFE) != 0xF8) return false;
  const uint8_t blockCode = h[2] >> 4, rateCode = h[2] & 0x0F;
  const uint8_t channels = h[3] >> 4, depth = (h[3] >> 1) & 7;
  if (blockCode == 0 || rateCode == 15 || channels > 10 || depth == 3 || (h[3] & 1)) return false;
  // The coded frame or sample number: UTF-8-like, 1 to 7 bytes.
  size_t at = 4;
  uint8_t lead = h[at];
  size_t extra = 0;
  if (lead < 0x80) extra = 0;
  else if ((lead & 0xE0) == 0xC0) extra = 1;
  else if ((lead & 0xF0) == 0xE0) extra = 2;
  else if ((lead & 0xF8) == 0xF0) extra = 3;
  else if ((lead & 0xFC) == 0xF8) extra = 4;
  else if ((lead & 0xFE) == 0xFC) extra = 5;
  else if (lead == 0xFE) extra = 6;
  else return false;
  at += 1 + extra;
  if (at + 4 > available) return false;
  for (size_t i = 5; i < at; ++i) {
    if ((h[i] & 0xC0) != 0x80) return false;
  }
  uint32_t block = 0;
  if (blockCode == 1) block = 192;
  else if (blockCode <= 5) block = 576u << (blockCode - 2);
  else if (blockCode == 6) block = h[at++] + 1u;
  else if (blockCode == 7) { block = ((h[at] << 8) | h[at + 1]) + 1u; at += 2; }
  else block = 256u << (blockCode - 8);
  if (rateCode == 12) at += 1;
  else if (rateCode == 13 || rateCode == 14) at += 2;
  if (at + 1 > available || Crc8(h, at) != h[at]) return false;
  *samples = block;
  return true;
}

}  // namespace

void FileFLACAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) { Register(list, "fLaC"); }

int FileFLACAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  // STREAMINFO, of 34 bytes, is the first metadata block.
  if (std::memcmp(sector, "fLaC", 4) != 0 || (sector[4] & 0x7F) != 0 || sector[5] != 0 || sector[6] != 0 ||
      sector[7] != 34)
    return 0;
  record->fileType = qm::FILE_TYPE_FLAC;
  return 1;
}

int FileFLACAnalyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader reader(device, record->startSector);
  const uint64_t limit = CarveLimit(device, record->startSector);
  const uint8_t* info = reader.ByteAt(8, 34);
  if (!info) return 0;
  const uint32_t largestFrame = (info[7] << 16) | (info[8] << 8) | info[9];
  const uint64_t totalSamples = (uint64_t{info[13] & 0x0Fu} << 32) | (uint64_t{info[14]} << 24) |
                                (uint64_t{info[15]} << 16) | (uint64_t{info[16]} << 8) | info[17];
  const uint64_t frameMax = largestFrame ? largestFrame : kFrameMax;

  uint64_t position = 4;
  for (uint64_t blocks = 0;; ++blocks) {
    uint8_t head[4];
    const uint8_t* h = reader.ByteAt(position, 4);
    if (!h || blocks >= kMetadataBlocksMax) return 0;
    std::memcpy(head, h, 4);
    const uint64_t length = (uint64_t{head[1]} << 16) | (head[2] << 8) | head[3];
    if ((head[0] & 0x7F) == 127) return 0;
    position += 4 + length;
    if (position > limit) return 0;
    if (head[0] & 0x80) break;  // the last metadata block
  }

  const auto& table = Crc16Table();
  uint64_t samples = 0;
  uint32_t frameSamples = 0;
  const uint8_t* first = reader.ByteAt(position, 16);
  if (!first || !FrameHeader(first, 16, &frameSamples)) return 0;
  uint64_t end = position;  // after the last whole frame
  while (position < limit) {
    // Frame at position: run the CRC-16 on until it is zero at a point
    // where the next frame begins, or where the stream's samples are all told.
    uint16_t crc = 0;
    uint64_t at = position;
    bool found = false;
    uint32_t nextSamples = 0;
    const uint64_t stop = std::min(limit, position + frameMax + 2);
    while (at < stop && !found) {
      ByteSpan span = reader.SpanAt(at);
      if (span.empty()) break;
      const uint64_t n = std::min<uint64_t>(span.size(), stop - at);
      for (uint64_t i = 0; i < n; ++i) {
        crc = static_cast<uint16_t>((crc << 8) ^ table[((crc >> 8) ^ span.data()[i]) & 0xFF]);
        if (crc != 0 || at + i + 1 - position < 8) continue;
        const uint64_t next = at + i + 1;
        if (totalSamples && samples + frameSamples >= totalSamples) {
          found = true;
        } else {
          const uint8_t* h = reader.ByteAt(next, 16);
          // ByteAt may move the window; the span is no longer valid.
          if (h && FrameHeader(h, 16, &nextSamples)) found = true;
          if (!found) {
            span = reader.SpanAt(at);
            if (span.empty()) break;
            continue;
          }
        }
        at = next;
        break;
      }
      if (!found) at += n;
    }
    if (!found) break;
    samples += frameSamples;
    end = at;
    position = at;
    if (totalSamples && samples >= totalSamples) break;
    frameSamples = nextSamples;
  }
  if (samples == 0) return 0;
  record->size = end;
  return 1;
}
