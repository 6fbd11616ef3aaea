// Decoder of LZNT1, the chunked LZ77 format of NTFS compressed files.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kLznt1ChunkSize = 4096;

// Decodes the chunks found in the compressed bytes of one compression unit
// into out, one 4096-byte piece per chunk. Decoding stops at a chunk header
// of 0, at the end of the input, or when out is full. Bytes of out that no
// chunk produced are left as they were (callers pass a zeroed buffer).
// Returns the number of chunks decoded.
size_t DecodeLznt1(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize);
