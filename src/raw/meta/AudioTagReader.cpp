/*
 * Fills a CarvedMetadata's title and artist from audio tags. ReadId3Metadata walks the ID3v2
 * frames in the file's head, then lets an ID3v1 trailer fill whatever is still empty.
 * ReadVorbisCommentMetadata finds a Vorbis or Opus comment header inside an Ogg head and parses
 * its KEY=value list. No reader overwrites a field that is already set, and each reports success
 * by whether a title is known.
 */
#include "raw/meta/AudioTagReader.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "raw/meta/MetadataText.h"

namespace qm::raw {

namespace {

constexpr int kMaxFrames = 256;
constexpr int kMaxComments = 256;

// Four bytes of seven bits each, with the high bits dropped. For example, 00 00 02 01 gives 2 << 7
// | 1 = 257.
uint32_t SyncSafe(ByteSpan s, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = v << 7 | (s.U8At(at + i) & 0x7F);
  return v;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

// A text frame's contents: encoding byte, then text (the first of several
// values in version 2.4).
std::string FrameText(ByteSpan frame) {
  uint8_t encoding = 0;
  if (!frame.U8(0, &encoding)) return {};
  const ByteSpan text = frame.From(1);
  // Per ID3v2, 0 is Latin-1, 1 and 2 are UTF-16 and 3 is UTF-8. An unknown encoding byte yields
  // empty text.
  switch (encoding) {
    case 0: return Trimmed(Latin1ToUtf8(text));
    case 1: return Trimmed(Utf16ToUtf8(text, false));
    case 2: return Trimmed(Utf16ToUtf8(text, true));
    case 3: {
      std::string s(reinterpret_cast<const char*>(text.data()), text.size());
      return Trimmed(s.substr(0, s.find('\0')));
    }
    default: return {};
  }
}

void ReadId3v2(ByteSpan head, CarvedMetadata* out) {
  uint8_t version = 0, flags = 0;
  if (!head.Equals(0, "ID3", 3) || !head.U8(3, &version) || version < 2 || version > 4 || !head.U8(5, &flags)) return;
  if (head.size() < 10) return;
  // A tag longer than the head is read as far as the head goes.
  const ByteSpan tag = head.Slice(10, std::min<size_t>(SyncSafe(head, 6), head.size() - 10));
  size_t at = 0;
  // With the extended-header flag set, frames start past that header. In 2.3 its size field
  // excludes its own four bytes, while in 2.4 the syncsafe size includes them.
  if ((flags & 0x40) && version >= 3) at = version == 3 ? 4 + tag.Be32At(0) : SyncSafe(tag, 0);
  const bool v22 = version == 2;
  const size_t headerSize = v22 ? 6 : 10;
  for (int i = 0; i < kMaxFrames && tag.Has(at, headerSize); ++i) {
    if (tag.U8At(at) == 0) break;  // padding
    const std::string id(reinterpret_cast<const char*>(tag.data() + at), v22 ? 3 : 4);
    uint32_t size = 0;
    if (v22) {
      size = uint32_t{tag.U8At(at + 3)} << 16 | uint32_t{tag.U8At(at + 4)} << 8 | tag.U8At(at + 5);
    } else {
      size = version == 4 ? SyncSafe(tag, at + 4) : tag.Be32At(at + 4);
    }
    // Compressed or encrypted frames are left alone.
    const uint16_t frameFlags = v22 ? 0 : tag.Be16At(at + 8);
    // In 2.3, 0x00C0 covers the compression and encryption bits. In 2.4, the low four bits cover
    // compression, encryption, unsynchronisation and data length.
    const bool plain = version == 3 ? (frameFlags & 0x00C0) == 0 : (frameFlags & 0x000F) == 0;
    const ByteSpan frame = tag.Slice(at + headerSize, size);
    // A frame that declares bytes the tag cannot supply ends the walk. A zero-size frame is simply
    // stepped over.
    if (frame.empty() && size) break;
    if (plain && (id == "TIT2" || id == "TT2") && out->title.empty()) out->title = FrameText(frame);
    if (plain && (id == "TPE1" || id == "TP1") && out->artist.empty()) out->artist = FrameText(frame);
    at += headerSize + size;
  }
}

void ReadId3v1(ByteSpan last, CarvedMetadata* out) {
  if (!last.Equals(0, "TAG", 3)) return;
  if (out->title.empty()) out->title = Trimmed(Latin1ToUtf8(last.Slice(3, 30)));
  if (out->artist.empty()) out->artist = Trimmed(Latin1ToUtf8(last.Slice(33, 30)));
}

// A comment list: vendor string, count, then "KEY=value" entries.
void ReadComments(ByteSpan s, CarvedMetadata* out) {
  uint32_t vendor = 0, count = 0;
  // The vendor string's length comes first, then the vendor bytes, then the entry count. A vendor
  // length that reaches past s ends the read.
  if (!s.Le32(0, &vendor) || !s.Le32(4 + size_t{vendor}, &count)) return;
  size_t at = 8 + size_t{vendor};
  for (uint32_t i = 0; i < count && i < kMaxComments; ++i) {
    uint32_t length = 0;
    if (!s.Le32(at, &length) || !s.Has(at + 4, length)) return;
    const std::string entry(reinterpret_cast<const char*>(s.data() + at + 4), length);
    const size_t equals = entry.find('=');
    std::string key = entry.substr(0, equals);
    // Keys are compared upper-cased, so "title=" and "Title=" both match. An entry with no '=' is
    // skipped.
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (equals != std::string::npos) {
      if (key == "TITLE" && out->title.empty()) out->title = entry.substr(equals + 1);
      if (key == "ARTIST" && out->artist.empty()) out->artist = entry.substr(equals + 1);
    }
    at += 4 + size_t{length};
  }
}

size_t Find(ByteSpan s, const char* pattern, size_t length) {
  const std::string_view text(reinterpret_cast<const char*>(s.data()), s.size());
  return text.find(std::string_view(pattern, length));
}

}  // namespace

bool ReadId3Metadata(CarvedBytes& bytes, CarvedMetadata* out) {
  ReadId3v2(bytes.Head(), out);
  if (bytes.Size() >= 128) ReadId3v1(bytes.Read(bytes.Size() - 128, 128), out);
  return !out->title.empty();
}

bool ReadVorbisCommentMetadata(CarvedBytes& bytes, CarvedMetadata* out) {
  const ByteSpan head = bytes.Head();
  if (head.Equals(0, "OggS", 4)) {
    // The comment packet follows the identification header, in the first
    // pages; one that runs over a page boundary is read up to it.
    size_t at = Find(head, "\x03vorbis", 7);
    size_t skip = 7;
    // If no Vorbis comment header is found, the Opus one is tried instead. skip is the length of
    // the marker that was found, so ReadComments starts at the vendor length.
    if (at == std::string::npos) {
      at = Find(head, "OpusTags", 8);
      skip = 8;
    }
    if (at != std::string::npos) ReadComments(head.From(at + skip), out);
  }
  return !out->title.empty();
}

}  // namespace qm::raw
