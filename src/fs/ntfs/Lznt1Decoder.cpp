#include "fs/ntfs/Lznt1Decoder.h"

#include <algorithm>
#include <cstring>

#include "storage/ByteSpan.h"

namespace {

// One compressed chunk: groups of eight items, each announced by a flag
// byte; a clear bit is a literal, a set bit a 16-bit back-reference whose
// split between offset and length widens the offset as the output grows.
void DecodeCompressedChunk(ByteSpan data, uint8_t* out, size_t outSize) {
  size_t p = 0;
  size_t pos = 0;
  while (p < data.size() && pos < outSize) {
    uint8_t flags = data.U8At(p++);
    for (int bit = 0; bit < 8 && p < data.size() && pos < outSize; ++bit) {
      if (!(flags & (1u << bit))) {
        out[pos++] = data.U8At(p++);
        continue;
      }
      uint16_t token;
      if (!data.Le16(p, &token)) return;
      p += 2;
      unsigned lengthMask = 0xFFF;
      unsigned offsetShift = 12;
      for (size_t i = pos == 0 ? 0 : pos - 1; i >= 0x10; i >>= 1) {
        lengthMask >>= 1;
        --offsetShift;
      }
      const size_t offset = (static_cast<size_t>(token) >> offsetShift) + 1;
      const size_t length = (token & lengthMask) + 3;
      for (size_t k = 0; k < length && pos < outSize; ++k, ++pos) {
        // A reference before the start of the chunk's output gives zeros.
        out[pos] = pos >= offset ? out[pos - offset] : 0;
      }
    }
  }
}

}  // namespace

size_t DecodeLznt1(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize) {
  ByteSpan input(in, inSize);
  size_t p = 0;
  size_t chunks = 0;
  size_t outPos = 0;
  while (outPos < outSize) {
    uint16_t header;
    if (!input.Le16(p, &header) || header == 0) break;
    const size_t stored = (header & 0x0FFFu) + 1;
    ByteSpan data = input.Slice(p + 2, stored);
    if (data.empty()) data = input.From(p + 2);  // a truncated last chunk: decode what is there
    const size_t piece = std::min(kLznt1ChunkSize, outSize - outPos);
    if (header & 0x8000u) {
      DecodeCompressedChunk(data, out + outPos, piece);
    } else if (!data.empty()) {
      std::memcpy(out + outPos, data.data(), std::min(piece, data.size()));
    }
    ++chunks;
    outPos += piece;
    p += 2 + stored;
  }
  return chunks;
}
