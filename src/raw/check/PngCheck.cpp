/*
 * Walks PNG chunks from offset 8, just past the signature, which is not read here. Each chunk's
 * CRC is recomputed over its type and data in 64 KiB reads and compared with the stored big-endian
 * CRC. The first chunk that cannot be read, overruns the file or fails its CRC makes the file
 * broken at that chunk's offset. A good IEND makes it whole, with the end of IEND as its length.
 */
#include "raw/check/PngCheck.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "raw/check/ContentSource.h"

namespace qm::raw {

ContentCheckResult CheckPng(IContentSource& source) {
  const uint64_t size = source.Size();
  uint64_t at = 8;
  std::vector<uint8_t> buffer(65536);
  for (;;) {
    uint8_t head[8];
    if (!source.Read(at, head, sizeof head)) return {ContentVerdict::kBroken, at};
    const uint64_t length = (uint64_t{head[0]} << 24) | (uint64_t{head[1]} << 16) | (uint64_t{head[2]} << 8) | head[3];
    // The 12 bytes are the length, type and CRC fields around the data.
    if (length > 0x7FFFFFFF || at + 12 + length > size) return {ContentVerdict::kBroken, at};
    uLong crc = crc32(0L, head + 4, 4);
    for (uint64_t done = 0; done < length;) {
      const size_t take = static_cast<size_t>(std::min<uint64_t>(buffer.size(), length - done));
      if (!source.Read(at + 8 + done, buffer.data(), take)) return {ContentVerdict::kBroken, at};
      crc = crc32(crc, buffer.data(), static_cast<uInt>(take));
      done += take;
    }
    uint8_t stored[4];
    if (!source.Read(at + 8 + length, stored, 4)) return {ContentVerdict::kBroken, at};
    const uLong expected = (uLong{stored[0]} << 24) | (uLong{stored[1]} << 16) | (uLong{stored[2]} << 8) | stored[3];
    if (crc != expected) return {ContentVerdict::kBroken, at};
    at += 12 + length;
    if (head[4] == 'I' && head[5] == 'E' && head[6] == 'N' && head[7] == 'D') return {ContentVerdict::kWhole, at};
  }
}

}  // namespace qm::raw
