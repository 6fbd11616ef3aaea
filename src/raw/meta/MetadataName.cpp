/*
 * Builds a file name for a carved file from its metadata. NameFromMetadata picks a stem by kind:
 * the camera's file number, the capture time plus the camera model, the title, or the artist and
 * title. Every piece of text taken from the file goes through NameText before it joins a name.
 * DateStem turns capture times into a UTC date stem.
 */
#include "raw/meta/MetadataName.h"

#include <cwchar>
#include <cwctype>

#include "app/WideText.h"
#include "fs/FileTime.h"

namespace qm::raw {

namespace {

// Caps on the characters taken from the camera model and from titles or artists. Trimming can
// leave fewer.
constexpr size_t kMaxModel = 64;
constexpr size_t kMaxTitle = 120;

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

// Converts the FILETIME value to Unix seconds and formats it in UTC as "YYYY-MM-DD HH-MM-SS". The
// result is empty when gmtime_r cannot break the time down, which leaves the stem empty and drops
// the model too.
std::wstring DateStem(uint64_t fileTime) {
  const time_t seconds = static_cast<time_t>(UnixFromFileTime(fileTime));
  struct tm t {};
  if (!gmtime_r(&seconds, &t)) return {};
  wchar_t text[40];
  std::swprintf(text, sizeof(text) / sizeof(text[0]), L"%04d-%02d-%02d %02d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}

}  // namespace

std::wstring NameText(const std::string& utf8, size_t maxCharacters) {
  std::wstring out;
  for (wchar_t c : Utf8ToWide(utf8)) {
    if (c == 0) break;
    if (c == L'/' || c == L'\\') c = L'_';
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || std::iswspace(static_cast<wint_t>(c))) c = L' ';
    // Drops a space at the start or after another space, so a run of spaces and control characters
    // becomes one. Because this check comes before the length cap, a dropped space never uses up
    // the budget.
    if (c == L' ' && (out.empty() || out.back() == L' ')) continue;
    // The cap is checked before each push, so at most maxCharacters characters are kept before
    // trimming.
    if (out.size() >= maxCharacters) break;
    out.push_back(c);
  }
  while (!out.empty() && (out.back() == L' ' || out.back() == L'.')) out.pop_back();
  size_t first = 0;
  while (first < out.size() && out[first] == L'.') ++first;
  return out.substr(first);
}

MetadataName NameFromMetadata(const CarvedMetadata& m, MetadataKind kind, const std::wstring& typeExtension) {
  MetadataName name;
  // The extension is lowercased by default. Only the camera-numbered case below keeps the type's
  // own case, giving "IMG_0123.JPG".
  name.extension = L"." + Lower(typeExtension);
  switch (kind) {
    case MetadataKind::kPhotoOrClip:
      // A DCF file number of 1 to 9999 is padded to four digits, so 123 becomes "IMG_0123". A
      // folder number of 100 to 999 adds a folder such as "100CANON". Other folder numbers leave
      // the folder empty.
      if (m.dcfFile > 0 && m.dcfFile <= 9999) {
        wchar_t text[32];
        std::swprintf(text, sizeof(text) / sizeof(text[0]), L"IMG_%04d", m.dcfFile);
        name.stem = text;
        name.extension = L"." + typeExtension;
        if (m.dcfFolder >= 100 && m.dcfFolder <= 999) name.folder = std::to_wstring(m.dcfFolder) + L"CANON";
      } else if (m.captureTime) {
        name.stem = DateStem(m.captureTime);
        const std::wstring model = NameText(m.cameraModel, kMaxModel);
        if (!name.stem.empty() && !model.empty()) name.stem += L" " + model;
      }
      break;
    case MetadataKind::kDocument:
      name.stem = NameText(m.title, kMaxTitle);
      break;
    case MetadataKind::kSong: {
      const std::wstring title = NameText(m.title, kMaxTitle);
      const std::wstring artist = NameText(m.artist, kMaxTitle);
      // A song needs a title. The artist is optional and, when present, goes in front as "Artist -
      // Title".
      if (!title.empty()) name.stem = artist.empty() ? title : artist + L" - " + title;
      break;
    }
    case MetadataKind::kNone: break;
  }
  return name;
}

}  // namespace qm::raw
