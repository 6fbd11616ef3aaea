/*
 * Judges whether an MP4 or QuickTime file, read through an IContentSource, is whole. CheckMp4
 * first walks the top-level boxes using only their headers: each box needs a printable type and
 * must fit the file, and the walk notes the moov body and every mdat body. It then loads the moov
 * into memory and collects each trak's sample tables through ForEachBox and FindTables. Every
 * track goes to one SampleCheck, which shares the mdat ranges and a running count of checked
 * samples across tracks. The result is broken at the first bad box, unreadable table or earliest
 * bad chunk; otherwise the file is whole, with its full size as length.
 */
#include "raw/check/Mp4Check.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "raw/check/ContentSource.h"
#include "storage/ByteSpan.h"

namespace qm::raw {

namespace {

// A larger moov is not loaded, and the file then gets the same default result as a file without
// moov.
constexpr uint64_t kMaxMovieBytes = 64ull << 20;
// The count runs across all tracks through checked_: past this many samples only placement is
// checked, and no NAL units are read.
constexpr uint64_t kMaxSamplesChecked = 200000;
// Bounds the NalUnitsFill loop; once this many units are read, the rest of the sample is not
// walked.
constexpr int kMaxNalUnitsPerSample = 256;

// Byte range of a box body in the file, from inclusive and to exclusive, as the placement test
// offset + size <= to relies on.
struct Range {
  uint64_t from;
  uint64_t to;
};

// The spans point into the in-memory moov copy, so a Track is only usable while that vector lives.
struct Track {
  char codec[4] = {};
  ByteSpan sizes;    // stsz
  ByteSpan toChunk;  // stsc
  ByteSpan offsets;  // stco or co64
  // Set by co64, making each chunk offset 8 bytes instead of 4.
  bool wideOffsets = false;
};

// Box types must be four bytes in 0x20..0x7E; anything else where a box should start marks the
// file broken there.
bool Printable(const uint8_t* t) {
  for (int i = 0; i < 4; ++i) {
    if (t[i] < 0x20 || t[i] > 0x7E) return false;
  }
  return true;
}

// Calls f(type, body) for each box in bytes; false when a size is wrong.
template <typename F>
bool ForEachBox(ByteSpan bytes, F f) {
  size_t at = 0;
  while (bytes.Has(at, 8)) {
    uint32_t size32 = 0;
    bytes.Be32(at, &size32);
    uint64_t size = size32;
    size_t header = 8;
    // Size 1: a 64-bit size follows the type, so the header is 16 bytes.
    if (size32 == 1) {
      if (!bytes.Be64(at + 8, &size)) return false;
      header = 16;
    } else if (size32 == 0) {
      // Size 0: the box runs to the end of bytes.
      size = bytes.size() - at;
    }
    if (size < header || !bytes.Has(at, size)) return false;
    // f gets a pointer to the 4 type bytes and the body without its header.
    f(bytes.data() + at + 4, bytes.Slice(at + header, size - header));
    at += size;
  }
  // Fewer than 8 trailing bytes after the last box are accepted.
  return at == bytes.size() || bytes.size() - at < 8;
}

bool Is(const uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

// Recurses through mdia, minf and stbl, so the tables are found at any of those levels, and
// records the body of each table box it meets.
void FindTables(ByteSpan box, Track* t) {
  ForEachBox(box, [&](const uint8_t* type, ByteSpan body) {
    if (Is(type, "mdia") || Is(type, "minf") || Is(type, "stbl")) {
      FindTables(body, t);
    } else if (Is(type, "stsd")) {
      // The first sample entry's format code sits 12 bytes into stsd, after version/flags, entry
      // count and entry size. Without it codec stays zero and no NAL checking is done.
      if (body.Has(12, 4)) std::memcpy(t->codec, body.data() + 12, 4);
    } else if (Is(type, "stsz")) {
      t->sizes = body;
    } else if (Is(type, "stsc")) {
      t->toChunk = body;
    } else if (Is(type, "stco")) {
      t->offsets = body;
    } else if (Is(type, "co64")) {
      t->offsets = body;
      t->wideOffsets = true;
    }
  });
}

class SampleCheck {
public:
  // Keeps references only: source and media must outlive the check.
  SampleCheck(IContentSource& source, const std::vector<Range>& media) : source_(source), media_(media) {}

  // The offset of the first chunk found out of place or with samples that
  // do not read as their codec's, or ~0 when all are fine. False when the
  // tables cannot be read.
  bool Check(const Track& t, uint64_t* firstBad) {
    // Each table starts with 4 bytes of version/flags. stsz then holds the fixed size and the
    // sample count; stco/co64 and stsc hold their entry counts.
    uint32_t fixed = 0, samples = 0, chunks = 0, runs = 0;
    if (!t.sizes.Be32(4, &fixed) || !t.sizes.Be32(8, &samples) || !t.offsets.Be32(4, &chunks) ||
        !t.toChunk.Be32(4, &runs))
      return false;
    // Only a zero fixed size needs the per-sample table; the 64-bit product keeps a large count
    // from wrapping.
    if (fixed == 0 && !t.sizes.Has(12, uint64_t{samples} * 4)) return false;
    // Each stsc entry is 12 bytes: first chunk, samples per chunk and a third field not read here.
    if (!t.offsets.Has(8, uint64_t{chunks} * (t.wideOffsets ? 8 : 4)) || !t.toChunk.Has(8, uint64_t{runs} * 12))
      return false;
    // NAL-unit checking applies only to these four sample formats.
    const bool nal = Is(reinterpret_cast<const uint8_t*>(t.codec), "avc1") ||
                     Is(reinterpret_cast<const uint8_t*>(t.codec), "avc3") ||
                     Is(reinterpret_cast<const uint8_t*>(t.codec), "hvc1") ||
                     Is(reinterpret_cast<const uint8_t*>(t.codec), "hev1");
    uint32_t sample = 0;
    uint32_t run = 0;
    // Chunks are numbered from 1, as the stsc first-chunk fields count them.
    for (uint32_t chunk = 1; chunk <= chunks && sample < samples; ++chunk) {
      uint32_t nextFirst = 0;
      while (run + 1 < runs && t.toChunk.Be32(8 + (run + 1) * 12, &nextFirst) && nextFirst <= chunk) ++run;
      uint32_t perChunk = 0;
      t.toChunk.Be32(8 + run * 12 + 4, &perChunk);
      uint64_t offset = 0;
      if (t.wideOffsets) {
        t.offsets.Be64(8 + uint64_t{chunk - 1} * 8, &offset);
      } else {
        uint32_t o = 0;
        t.offsets.Be32(8 + uint64_t{chunk - 1} * 4, &o);
        offset = o;
      }
      const uint64_t chunkStart = offset;
      // Samples in a chunk lie back to back, so each offset is the previous offset plus the
      // previous size.
      for (uint32_t i = 0; i < perChunk && sample < samples; ++i, ++sample) {
        uint32_t size = fixed;
        if (fixed == 0) t.sizes.Be32(12 + uint64_t{sample} * 4, &size);
        // A sample must lie wholly inside one mdat body.
        const bool placed = std::any_of(media_.begin(), media_.end(), [&](const Range& r) {
          return offset >= r.from && offset + size <= r.to;
        });
        // firstBad keeps the smallest bad chunk start across all tracks; once a sample fails, the
        // rest of its chunk is not examined.
        if (!placed || (nal && checked_ < kMaxSamplesChecked && !NalUnitsFill(offset, size))) {
          *firstBad = std::min(*firstBad, chunkStart);
          break;
        }
        ++checked_;
        offset += size;
      }
    }
    return true;
  }

private:
  // A length-prefixed sample: its NAL units, each with a clear forbidden
  // bit, fill it exactly.
  bool NalUnitsFill(uint64_t offset, uint32_t size) {
    uint64_t at = 0;
    for (int n = 0; n < kMaxNalUnitsPerSample && at < size; ++n) {
      uint8_t head[5];
      // The 4-byte length and the unit's first byte must both fit, so fewer than 5 bytes left
      // fails.
      if (size - at < 5 || !source_.Read(offset + at, head, 5)) return false;
      const uint64_t length = (uint64_t{head[0]} << 24) | (uint64_t{head[1]} << 16) | (uint64_t{head[2]} << 8) | head[3];
      // Example: in a 20-byte sample, a length of 16 uses 4 + 16 = 20 bytes and passes, while a
      // length of 17 exceeds 20 - 0 - 4 and fails.
      if (length == 0 || length > size - at - 4 || (head[4] & 0x80)) return false;
      at += 4 + length;
    }
    // After the unit cap, a leftover of 5 or more bytes is accepted unread.
    return at == size || size - at >= 5;
  }

  IContentSource& source_;
  const std::vector<Range>& media_;
  // Counts samples whose NAL units were checked, across all tracks handled by this object.
  uint64_t checked_ = 0;
};

}  // namespace

// Only 8 or 16 header bytes are read per top-level box; bodies are not read in this walk.
ContentCheckResult CheckMp4(IContentSource& source) {
  const uint64_t size = source.Size();
  uint64_t at = 0;
  Range movie{0, 0};
  std::vector<Range> media;
  while (at < size) {
    uint8_t h[16];
    // The 16-byte buffer leaves room for a 64-bit size.
    if (size - at < 8 || !source.Read(at, h, 8) || !Printable(h + 4)) return {ContentVerdict::kBroken, at};
    uint64_t box = (uint64_t{h[0]} << 24) | (uint64_t{h[1]} << 16) | (uint64_t{h[2]} << 8) | h[3];
    uint64_t header = 8;
    if (box == 1) {
      if (!source.Read(at + 8, h + 8, 8)) return {ContentVerdict::kBroken, at};
      box = 0;
      for (int i = 8; i < 16; ++i) box = (box << 8) | h[i];
      header = 16;
    } else if (box == 0) {
      box = size - at;
    }
    // Comparing with size - at instead of at + box keeps a huge size from wrapping.
    if (box < header || box > size - at) return {ContentVerdict::kBroken, at};
    // A later moov replaces an earlier one, while every mdat is kept as a place samples may lie.
    if (Is(h + 4, "moov")) movie = {at + header, at + box};
    if (Is(h + 4, "mdat")) media.push_back({at + header, at + box});
    at += box;
  }
  // Without a movie box (fragmented files) only the boxes were judged.
  if (movie.to == 0 || movie.to - movie.from > kMaxMovieBytes) return {};
  std::vector<uint8_t> moov(movie.to - movie.from);
  // The whole moov body is read at once.
  if (!source.Read(movie.from, moov.data(), moov.size())) return {ContentVerdict::kBroken, movie.from};
  std::vector<Track> tracks;
  const bool boxesFit = ForEachBox(ByteSpan(moov.data(), moov.size()), [&](const uint8_t* type, ByteSpan body) {
    if (!Is(type, "trak")) return;
    Track t;
    FindTables(body, &t);
    tracks.push_back(t);
  });
  // A moov whose boxes do not fit, or that holds no trak, is broken at its body start.
  if (!boxesFit || tracks.empty()) return {ContentVerdict::kBroken, movie.from};
  SampleCheck check(source, media);
  // ~0 means no bad chunk was found.
  uint64_t firstBad = ~0ull;
  for (const Track& t : tracks) {
    if (!check.Check(t, &firstBad)) return {ContentVerdict::kBroken, movie.from};
  }
  if (firstBad != ~0ull) return {ContentVerdict::kBroken, firstBad};
  return {ContentVerdict::kWhole, size};
}

}  // namespace qm::raw
