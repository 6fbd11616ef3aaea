/*
 * Reads the title and author of a zipped document. FindEntry finds the end record in the tail,
 * copies the central directory and looks for the metadata entry. ReadZipDocumentMetadata then
 * checks that entry's local header, reads at most kMaxEntryBytes of its data, stored or deflated,
 * and takes the Dublin Core elements from the XML. No other compression method is accepted.
 */
#include "raw/meta/ZipDocumentReader.h"

#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "raw/meta/MetadataText.h"

namespace qm::raw {

namespace {

// Bounds: a central directory of at most 1 MiB, at most 256 KiB of stored or inflated entry data,
// and at most 4096 directory entries scanned.
constexpr uint64_t kMaxDirectory = 1u << 20;
constexpr uint64_t kMaxEntryBytes = 256u << 10;
constexpr int kMaxEntries = 4096;

// What the local read needs: the compression method, the compressed size and the local header
// offset.
struct Entry {
  uint16_t method = 0;
  uint64_t compressed = 0;
  uint64_t local = 0;
};

bool FindEntry(CarvedBytes& bytes, Entry* entry) {
  uint64_t tailOffset = 0;
  const ByteSpan tail = bytes.Tail(&tailOffset);
  if (tail.size() < 22) return false;
  // The end record: its comment is at most 65,535 bytes.
  size_t end = tail.size() - 22;
  for (;; --end) {
    if (tail.Equals(end, "PK\5\6", 4)) break;
    if (end == 0) return false;
  }
  // The directory size is at +12 and its offset at +16. A size of 0 or above kMaxDirectory ends
  // the search.
  const uint32_t size = tail.Le32At(end + 12), offset = tail.Le32At(end + 16);
  if (size > kMaxDirectory || size == 0) return false;
  // The directory is copied into a buffer this function owns, so the loop does not rely on the
  // span Read returned.
  std::vector<uint8_t> copy;
  {
    const ByteSpan dir = bytes.Read(offset, size);
    copy.assign(dir.data(), dir.data() + dir.size());
  }
  const ByteSpan dir(copy.data(), copy.size());
  size_t at = 0;
  // Each central header is 46 fixed bytes followed by a name, extra field and comment, whose
  // lengths are at +28, +30 and +32. The loop stops at the first bytes that are not a header
  // signature.
  for (int i = 0; i < kMaxEntries && dir.Equals(at, "PK\1\2", 4); ++i) {
    const uint16_t nameLength = dir.Le16At(at + 28);
    const size_t next = at + 46 + nameLength + dir.Le16At(at + 30) + dir.Le16At(at + 32);
    const ByteSpan name = dir.Slice(at + 46, nameLength);
    // An empty name stops the whole search, for example when the directory is cut short.
    if (name.empty()) return false;
    const std::string text(reinterpret_cast<const char*>(name.data()), name.size());
    if (text == "docProps/core.xml" || text == "meta.xml") {
      // The method is at +10, the compressed size at +20 and the local header offset at +42.
      entry->method = dir.Le16At(at + 10);
      entry->compressed = dir.Le32At(at + 20);
      entry->local = dir.Le32At(at + 42);
      return true;
    }
    at = next;
  }
  return false;
}

// Negative window bits select raw deflate data with no zlib header. The output is capped at
// kMaxEntryBytes, and a single inflate call with Z_FINISH does the work.
bool Inflate(ByteSpan in, std::string* out) {
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
  out->resize(kMaxEntryBytes);
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out->data());
  z.avail_out = static_cast<uInt>(out->size());
  const int result = inflate(&z, Z_FINISH);
  out->resize(z.total_out);
  inflateEnd(&z);
  // A cut-off document still names its title at the start.
  return result == Z_STREAM_END || result == Z_BUF_ERROR || result == Z_OK;
}

}  // namespace

bool ReadZipDocumentMetadata(CarvedBytes& bytes, CarvedMetadata* out) {
  Entry entry;
  if (!FindEntry(bytes, &entry)) return false;
  const ByteSpan local = bytes.Read(entry.local, 30);
  if (!local.Equals(0, "PK\3\4", 4)) return false;
  // Data starts after the 30-byte local header plus its name length (+26) and extra length (+28).
  // These can differ from the lengths in the central directory.
  const uint64_t data = entry.local + 30 + local.Le16At(26) + local.Le16At(28);
  const ByteSpan stored = bytes.Read(data, std::min(entry.compressed, kMaxEntryBytes));
  if (stored.empty()) return false;
  std::string xml;
  if (entry.method == 0) {
    xml.assign(reinterpret_cast<const char*>(stored.data()), stored.size());
  } else if (entry.method != 8 || !Inflate(stored, &xml)) {
    return false;
  }
  out->title = XmlElement(xml, "dc:title");
  out->artist = XmlElement(xml, "dc:creator");
  // OpenDocument files name their author as meta:initial-creator when dc:creator is missing.
  if (out->artist.empty()) out->artist = XmlElement(xml, "meta:initial-creator");
  return !out->title.empty();
}

}  // namespace qm::raw
