/*
 * Walks ZIP local entries from offset 0. Each entry's data is inflated or read, and its CRC,
 * compressed size and uncompressed size are compared with those in its local header or in the data
 * descriptor that follows. Meeting a central-directory or end record stops the walk: the file is
 * whole at that offset if any entry was judged, and gets the default result otherwise. Encrypted
 * entries, other methods and ZIP64 sizes that cannot be found also give the default result. A bad
 * signature, unreadable data or any mismatch is broken at the entry's offset.
 */
#include "raw/check/ZipCheck.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "raw/check/ContentSource.h"

namespace qm::raw {

namespace {

uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Low 32 bits first, as everywhere in the format.
uint64_t Le64(const uint8_t* p) { return Le32(p) | (uint64_t{Le32(p + 4)} << 32); }

// The 8-byte sizes of the ZIP64 extra field, for those the header marks.
bool WideSizes(IContentSource& source, uint64_t extra, uint16_t length, uint64_t* unpacked, uint64_t* packed) {
  // The marker says the sizes are in an extra field: without one they are
  // not known.
  if (length == 0) return false;
  std::vector<uint8_t> bytes(length);
  if (!source.Read(extra, bytes.data(), length)) return false;
  // Walks id/size pairs until the field with id 1 is found.
  for (size_t at = 0; at + 4 <= bytes.size();) {
    const uint16_t id = Le16(&bytes[at]);
    const uint16_t size = Le16(&bytes[at + 2]);
    if (at + 4 + size > bytes.size()) return false;
    if (id == 1) {
      size_t f = at + 4;
      // Only the sizes marked 0xFFFFFFFF in the local header are present, uncompressed first, then
      // compressed.
      for (uint64_t* v : {unpacked, packed}) {
        if (*v != 0xFFFFFFFF) continue;
        if (f + 8 > at + 4 + size) return false;
        *v = Le64(&bytes[f]);
        f += 8;
      }
      return true;
    }
    at += 4 + size;
  }
  return false;
}

// ok is false when data could not be read or a deflate stream did not end.
struct EntryData {
  bool ok = false;
  uint64_t consumed = 0;  // compressed bytes
  uint64_t produced = 0;
  uint32_t crc = 0;
};

// Inflates raw deflate data from offset, up to limit bytes of input or the
// end of the stream.
EntryData Inflate(IContentSource& source, uint64_t offset, uint64_t limit) {
  EntryData out;
  z_stream z{};
  // Negative window bits select raw deflate with no zlib header.
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return out;
  std::vector<uint8_t> in(65536);
  std::vector<uint8_t> produced(65536);
  uLong crc = crc32(0L, Z_NULL, 0);
  int rc = Z_OK;
  uint64_t fed = 0;
  while (rc != Z_STREAM_END) {
    if (z.avail_in == 0) {
      // limit caps the input, so reads never pass the given end.
      const size_t take = static_cast<size_t>(std::min<uint64_t>(in.size(), limit - fed));
      // A take of 0 means the limit was reached before the stream ended, and ok stays false.
      if (take == 0 || !source.Read(offset + fed, in.data(), take)) break;
      fed += take;
      z.next_in = in.data();
      z.avail_in = static_cast<uInt>(take);
    }
    z.next_out = produced.data();
    z.avail_out = static_cast<uInt>(produced.size());
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    const size_t made = produced.size() - z.avail_out;
    crc = crc32(crc, produced.data(), static_cast<uInt>(made));
    out.produced += made;
  }
  out.ok = rc == Z_STREAM_END;
  // Input read but not used by inflate is taken back, so consumed ends where the stream ended; any
  // descriptor is read from there.
  out.consumed = fed - z.avail_in;
  out.crc = static_cast<uint32_t>(crc);
  inflateEnd(&z);
  return out;
}

EntryData Stored(IContentSource& source, uint64_t offset, uint64_t length) {
  EntryData out;
  std::vector<uint8_t> buffer(65536);
  uLong crc = crc32(0L, Z_NULL, 0);
  for (uint64_t done = 0; done < length;) {
    const size_t take = static_cast<size_t>(std::min<uint64_t>(buffer.size(), length - done));
    if (!source.Read(offset + done, buffer.data(), take)) return out;
    crc = crc32(crc, buffer.data(), static_cast<uInt>(take));
    done += take;
  }
  out.ok = true;
  out.consumed = out.produced = length;
  out.crc = static_cast<uint32_t>(crc);
  return out;
}

}  // namespace

ContentCheckResult CheckZip(IContentSource& source) {
  const uint64_t size = source.Size();
  uint64_t at = 0;
  bool judged = false;
  for (;;) {
    uint8_t h[30];
    if (!source.Read(at, h, 4)) return {ContentVerdict::kBroken, at};
    const uint32_t signature = Le32(h);
    // The central directory (or the end record of an empty archive) follows
    // the last entry.
    if (signature == 0x02014b50 || signature == 0x06054b50) {
      // Example: an archive holding only an end record stops here on the first read, with judged
      // false.
      return judged ? ContentCheckResult{ContentVerdict::kWhole, at} : ContentCheckResult{};
    }
    if (signature != 0x04034b50 || !source.Read(at, h, sizeof h)) return {ContentVerdict::kBroken, at};
    const uint16_t flags = Le16(h + 6);
    const uint16_t method = Le16(h + 8);
    uint32_t crc = Le32(h + 14);
    uint64_t packed = Le32(h + 18);
    uint64_t unpacked = Le32(h + 22);
    const uint16_t nameLength = Le16(h + 26);
    const uint16_t extraLength = Le16(h + 28);
    // Data follows the 30-byte fixed header, the name and the extra field.
    const uint64_t data = at + 30 + nameLength + extraLength;
    if (data > size || (flags & 1)) return {};  // encrypted: not judged
    const bool descriptor = flags & 8;
    // ZIP64: the sizes are in the extra field (and 8 bytes long in a data
    // descriptor).
    const bool wide = packed == 0xFFFFFFFF || unpacked == 0xFFFFFFFF;
    // With a descriptor the sizes come after the data, so the extra field is not needed.
    if (wide && !descriptor && !WideSizes(source, at + 30 + nameLength, extraLength, &unpacked, &packed)) return {};
    EntryData e;
    if (method == 8) {
      // With a descriptor the compressed size is unknown, so inflate may read to the file end and
      // stops at the stream end.
      e = Inflate(source, data, descriptor ? size - data : std::min(packed, size - data));
    } else if (method == 0 && !descriptor) {
      // Stored data has no end marker, so it needs the header size; stored entries with a
      // descriptor are not judged.
      e = Stored(source, data, std::min(packed, size - data));
    } else {
      return {};  // other methods: not judged
    }
    if (!e.ok) return {ContentVerdict::kBroken, at};
    uint64_t next = data + e.consumed;
    if (descriptor) {
      // CRC and sizes follow the data, with or without a signature.
      uint8_t d[24];
      // CRC plus two sizes: 4 + 8 + 8 = 20 bytes for ZIP64, 4 + 4 + 4 = 12 otherwise.
      const size_t fields = wide ? 20 : 12;
      if (!source.Read(next, d, fields)) return {ContentVerdict::kBroken, at};
      const bool signed_ = Le32(d) == 0x08074b50;
      // With a signature the fields move 4 bytes later, so they are read again.
      if (signed_ && !source.Read(next, d, fields + 4)) return {ContentVerdict::kBroken, at};
      const uint8_t* f = signed_ ? d + 4 : d;
      crc = Le32(f);
      packed = wide ? Le64(f + 4) : Le32(f + 4);
      unpacked = wide ? Le64(f + 12) : Le32(f + 8);
      next += fields + (signed_ ? 4 : 0);
    }
    // All three must match, so a stream that ends early or late also counts as broken.
    if (e.crc != crc || e.produced != unpacked || e.consumed != packed) return {ContentVerdict::kBroken, at};
    judged = true;
    at = next;
  }
}

}  // namespace qm::raw
