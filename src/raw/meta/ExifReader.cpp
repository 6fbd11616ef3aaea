/*
 * Pulls capture time, camera model and Canon's DCF numbers from Exif. ReadJpegMetadata walks JPEG
 * marker segments to the APP1 Exif segment and hands its TIFF bytes to ReadTiffMetadata. That
 * function reads IFD0, follows IFD0's Exif IFD pointer for the dates and the maker note, and falls
 * back to IFD0's DateTime. ExifTime turns the date text into a FILETIME.
 */
#include "raw/meta/ExifReader.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "fs/FileTime.h"
#include "raw/images/TiffStructure.h"

namespace qm::raw {

namespace {

constexpr size_t kMaxEntries = 512;
constexpr uint16_t kDateTime = 0x0132;
constexpr uint16_t kDateTimeOriginal = 0x9003;
constexpr uint16_t kDateTimeDigitized = 0x9004;
constexpr uint16_t kMakerNote = 0x927C;
constexpr uint16_t kCanonFileNumber = 0x0008;

// Strips the trailing spaces and NULs that pad the value. A missing or unreadable tag gives empty
// text.
std::string TextOf(TiffStructure& tiff, const std::vector<TiffEntry>& ifd, uint16_t tag) {
  std::string text;
  const TiffEntry* e = FindTiffEntry(ifd, tag);
  if (!e || !tiff.Text(*e, &text)) return {};
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

uint64_t TimeOf(TiffStructure& tiff, const std::vector<TiffEntry>& ifd, uint16_t tag) {
  return ExifTime(TextOf(tiff, ifd, tag));
}

// Canon's maker note is an IFD whose offsets count from the TIFF header;
// tag 8 holds the folder and file number as folder * 10000 + file.
void ReadCanonFileNumber(TiffStructure& tiff, const TiffEntry& note, CarvedMetadata* out) {
  uint64_t at = 0;
  std::vector<TiffEntry> entries;
  uint32_t next = 0;
  if (!tiff.ValueOffset(note, &at) || !tiff.ReadIfd(at, kMaxEntries, &entries, &next, true)) return;
  const TiffEntry* e = FindTiffEntry(entries, kCanonFileNumber);
  uint32_t number = 0;
  if (!e || e->count != 1 || !tiff.Value(*e, 0, &number)) return;
  // For example, 1000123 gives folder 100 and file 123. A folder under 100 leaves dcfFolder unset,
  // and a file of 0 or a folder over 999 leaves both unset.
  const uint32_t folder = number / 10000, file = number % 10000;
  if (file == 0 || folder > 999) return;
  out->dcfFile = static_cast<int>(file);
  if (folder >= 100) out->dcfFolder = static_cast<int>(folder);
}

}  // namespace

uint64_t ExifTime(const std::string& text) {
  int y, mo, d, h, mi, s;
  char a, b;
  // The text needs at least 19 characters and all eight fields. Separators are read as characters,
  // so ':' and '-' are both accepted as long as the two agree.
  if (text.size() < 19 || std::sscanf(text.c_str(), "%4d%c%2d%c%2d %2d:%2d:%2d", &y, &a, &mo, &b, &d, &h, &mi, &s) != 8) {
    return 0;
  }
  if (a != b || (a != ':' && a != '-') || y < 1900) return 0;
  return FileTimeFromCalendar(y, mo, d, h, mi, s);
}

bool ReadTiffMetadata(ByteSpan bytes, CarvedMetadata* out) {
  bool bigEndian = false;
  if (bytes.size() < 8 || !TiffHeader(bytes.data(), &bigEndian)) return false;
  TiffStructure tiff(bytes, bigEndian);
  uint32_t first = 0, next = 0;
  std::vector<TiffEntry> ifd0;
  if (!tiff.FirstIfd(&first) || !tiff.ReadIfd(first, kMaxEntries, &ifd0, &next, true)) return false;

  const std::string make = TextOf(tiff, ifd0, TIFF_MAKE);
  const std::string model = TextOf(tiff, ifd0, TIFF_MODEL);
  if (!model.empty()) out->cameraModel = model;
  uint64_t time = 0;
  uint32_t exifAt = 0;
  const TiffEntry* exif = FindTiffEntry(ifd0, TIFF_EXIF_IFD);
  std::vector<TiffEntry> exifIfd;
  if (exif && tiff.Value(*exif, 0, &exifAt) && tiff.ReadIfd(exifAt, kMaxEntries, &exifIfd, &next, true)) {
    time = TimeOf(tiff, exifIfd, kDateTimeOriginal);
    // DateTimeOriginal wins over DateTimeDigitized, and both win over IFD0's DateTime.
    if (!time) time = TimeOf(tiff, exifIfd, kDateTimeDigitized);
    const TiffEntry* note = FindTiffEntry(exifIfd, kMakerNote);
    // The maker note is read as Canon's only when Make starts with "Canon".
    if (note && make.rfind("Canon", 0) == 0) ReadCanonFileNumber(tiff, *note, out);
  }
  if (!time) time = TimeOf(tiff, ifd0, kDateTime);
  if (time) out->captureTime = time;
  return time != 0 || !model.empty();
}

bool ReadJpegMetadata(CarvedBytes& bytes, CarvedMetadata* out) {
  static const uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
  constexpr uint64_t kProbe = 4096;
  ByteSpan head = bytes.First(kProbe);
  if (head.U8At(0) != 0xFF || head.U8At(1) != 0xD8) return false;
  // Markers up to the first scan; Exif comes first or right after JFIF.
  size_t at = 2;
  for (int segments = 0; segments < 32; ++segments) {
    // When a segment header lies past what has been read, head grows to 4 KiB beyond the current
    // marker.
    if (!head.Has(at, 4)) head = bytes.First(at + kProbe);
    uint8_t marker = 0;
    uint16_t length = 0;
    if (head.U8At(at) != 0xFF || !head.U8(at + 1, &marker) || !head.Be16(at + 2, &length) || length < 2) return false;
    // A start-of-scan or end-of-image marker means no Exif segment came before the image data.
    if (marker == 0xDA || marker == 0xD9) return false;
    if (marker == 0xE1) {
      head = bytes.First(at + 2 + size_t{length});
      if (head.Equals(at + 4, kExif, sizeof(kExif))) {
        // A segment cut by the end of what is read still holds its first IFDs.
        const ByteSpan tiff = head.From(at + 4 + sizeof(kExif));
        // The segment length counts its own two bytes but not the marker, so the TIFF data is
        // length - 2 - 6 bytes long. The slice is also cut to what was actually read.
        return ReadTiffMetadata(tiff.Slice(0, std::min<size_t>(tiff.size(), length - 2 - sizeof(kExif))), out);
      }
    }
    at += 2 + size_t{length};
  }
  return false;
}

}  // namespace qm::raw
