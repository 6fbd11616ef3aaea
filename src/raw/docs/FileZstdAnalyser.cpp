/*
 * Sizes one Zstandard frame by walking it. CheckHeader accepts the magic when the descriptor byte
 * has no reserved bit set. ComputeSize skips the frame header, steps over each block by its
 * three-byte header until the last one, then adds the checksum.
 */
#include "raw/docs/FileZstdAnalyser.h"

#include <cstring>

#include "raw/ByteWindowReader.h"
#include "raw/CarveLimit.h"

namespace {

constexpr uint8_t kMagic[4] = {0x28, 0xB5, 0x2F, 0xFD};
constexpr uint64_t kBlockMax = 128u << 10;

// The frame header's length from its descriptor byte, or 0 when a
// reserved bit is set.
uint64_t FrameHeaderLength(uint8_t descriptor) {
  if (descriptor & 0x08) return 0;
  const uint8_t sizeFlag = descriptor >> 6;
  const bool singleSegment = descriptor & 0x20;
  static const uint8_t kDictionary[4] = {0, 1, 2, 4};
  static const uint8_t kContentSize[4] = {0, 2, 4, 8};
  // Worked example: descriptor 0x20 is single segment with no dictionary and size flag 0, so the
  // length is 4+1+0+0+0 = 5, and the line below adds 1 for the one-byte content size, giving 6.
  uint64_t length = 4 + 1 + (singleSegment ? 0 : 1) + kDictionary[descriptor & 3] + kContentSize[sizeFlag];
  if (sizeFlag == 0 && singleSegment) length += 1;
  return length;
}

}  // namespace

void FileZstdAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) {
  Register(list, {0x28, 0xB5, 0x2F, 0xFD});
}

int FileZstdAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  if (std::memcmp(sector, kMagic, 4) != 0 || FrameHeaderLength(sector[4]) == 0) return 0;
  record->fileType = qm::FILE_TYPE_ZST;
  return 1;
}

int FileZstdAnalyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader reader(device, record->startSector);
  const uint64_t limit = CarveLimit(device, record->startSector);
  uint8_t descriptor;
  if (!reader.U8(4, &descriptor)) return 0;
  uint64_t position = FrameHeaderLength(descriptor);
  if (position == 0) return 0;
  while (position < limit) {
    const uint8_t* b = reader.ByteAt(position, 3);
    if (!b) return 0;
    // Bit 0 marks the last block, bits 1 and 2 give the kind, and the upper 21 bits give the
    // length.
    const uint32_t header = b[0] | (b[1] << 8) | (b[2] << 16);
    const bool last = header & 1;
    const uint32_t kind = (header >> 1) & 3;
    const uint64_t length = header >> 3;
    if (kind == 3 || length > kBlockMax) return 0;
    // An RLE block's length is how often its one byte repeats.
    position += 3 + (kind == 1 ? 1 : length);
    if (last) {
      if (descriptor & 0x04) position += 4;  // content checksum
      // A frame whose end, checksum included, lies past the limit is rejected rather than cut
      // short.
      if (position > limit) return 0;
      record->size = position;
      return 1;
    }
  }
  return 0;
}
