/*
 * Interprets one raw 32-byte FAT directory entry and provides helpers for long names. It offers
 * sanity tests that tell real entries from other bytes, the "." and ".." tests, extraction of
 * long-name UTF-16 units and the 8.3 name as it is shown. Free helpers check a long name and turn
 * UTF-16 into wide text. Every entry method first requires the view to hold exactly 32 bytes, so a
 * shorter view fails each test and yields empty text.
 */
#include "fs/fat/FATDirEntry.h"

#include <cstring>

#include "fs/ScanOptions.h"
#include "fs/fat/DosCodePage.h"

namespace {

// FAT date layout: day in bits 0-4 and month in bits 5-8, with 0 meaning "not set". For example,
// 0x5A21 gives month 1 and day 1, so it passes.
bool DateIsPlausible(uint16_t date) {
  if (date == 0) return true;
  const unsigned month = (date >> 5) & 0x0F;
  const unsigned day = date & 0x1F;
  return month >= 1 && month <= 12 && day != 0;
}

// FAT time layout: two-second units in bits 0-4, minutes in bits 5-10 and hours in bits 11-15. The
// 0xBFFF bound keeps hours at 23 or below, and 30 two-second units would already be 60 seconds.
bool TimeIsPlausible(uint16_t time) {
  if (time == 0) return true;
  const unsigned minutes = (time >> 5) & 0x3F;
  const unsigned twoSeconds = time & 0x1F;
  return time <= 0xBFFF && minutes < 60 && twoSeconds < 30;
}

bool IsForbiddenNameByte(uint8_t b) {
  // The length 9 covers the nine listed characters but not the literal's closing zero. A zero byte
  // is rejected anyway by the < 0x1A test.
  return b < 0x1A || b == 0xFF || std::memchr("\"*/:<>?\\|", b, 9) != nullptr;
}

size_t TrimmedLength(const uint8_t* p, size_t n) {
  while (n > 0 && p[n - 1] == ' ') --n;
  return n;
}

}  // namespace

// Long-name entries pass on their size alone. In strict mode, a folder with a nonzero size must
// have a zero high cluster word, and a file's size and first cluster must be both zero or both
// nonzero. An all-zero entry fails here because a zero name byte is forbidden; a deleted entry
// passes because 0xE5 is not forbidden.
bool CFATDirEntry::IsValid(bool strict) const {
  if (e_.size() != kDirEntrySize) return false;
  const uint8_t attr = Attr();
  if (attr == kLongNameAttr) return true;
  if (strict) {
    const bool sizeZero = GetFileSize() == 0;
    if (attr & kDirectoryAttr) {
      if (!sizeZero && GetFirstClusterHigh() != 0) return false;
    } else if (sizeZero != (GetFirstCluster() == 0)) {
      return false;
    }
  }
  const ScanOptions& options = GetScanOptions();
  if (options.checkEntryDates &&
      !(DateIsPlausible(GetCreationDate()) && DateIsPlausible(GetWriteDate()) && DateIsPlausible(GetAccessDate())))
    return false;
  if (options.checkEntryTimes && !(TimeIsPlausible(GetCreationTime()) && TimeIsPlausible(GetWriteTime())))
    return false;
  if (attr & 0x40) return false;
  if (attr == kVolumeLabelAttr) return true;
  const uint8_t* name = e_.data();
  if (name[0] == ' ') return false;
  for (size_t i = 0; i < 11; ++i) {
    if (IsForbiddenNameByte(name[i])) return false;
  }
  return true;
}

bool CFATDirEntry::IsAllZero() const {
  if (e_.size() != kDirEntrySize) return false;
  for (size_t i = 0; i < kDirEntrySize; ++i) {
    if (e_.data()[i] != 0) return false;
  }
  return true;
}

bool CFATDirEntry::IsDotEntry() const { return IsDirectory() && e_.Equals(0, ".          ", 11); }

bool CFATDirEntry::IsDotDotEntry() const { return IsDirectory() && e_.Equals(0, "..         ", 11); }

void CFATDirEntry::GetLongNamePart(std::u16string* out) const {
  // These are the byte offsets of the 13 UTF-16 units: five at 1-9, six at 14-24 and two at 28-30.
  // The bytes in between hold the attribute and other fields.
  static constexpr size_t kUnitOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
  if (e_.size() != kDirEntrySize) return;
  for (size_t offset : kUnitOffsets) {
    const uint16_t unit = e_.Le16At(offset);
    if (unit == 0) return;
    out->push_back(static_cast<char16_t>(unit));
  }
}

std::wstring CFATDirEntry::FormatShortName(bool label) const {
  if (e_.size() != kDirEntrySize) return {};
  uint8_t name[8];
  std::memcpy(name, e_.data(), 8);
  const size_t nameLength = TrimmedLength(name, 8);
  // The deleted mark is replaced after the trimmed length is taken. The mark is not a space, so
  // the length does not change.
  if (name[0] == kDeletedMark) name[0] = '#';
  const size_t extLength = TrimmedLength(e_.data() + 8, 3);
  std::wstring text = DecodeShortNameBytes(name, nameLength);
  if (extLength > 0) {
    if (!label) text.push_back(L'.');
    text += DecodeShortNameBytes(e_.data() + 8, extLength);
  }
  // Eight name characters, a dot and three extension characters make at most 12. For example, name
  // "READ    " with extension "ME " gives READ.ME, or README for a label.
  return text.substr(0, 12);
}

std::wstring CFATDirEntry::GetShortExtension() const {
  if (e_.size() != kDirEntrySize) return {};
  return DecodeShortNameBytes(e_.data() + 8, TrimmedLength(e_.data() + 8, 3));
}

bool IsValidLongName(const std::u16string& name) {
  if (name.empty()) return false;
  for (char16_t c : name) {
    switch (c) {
      case u'?':
      case u'*':
      case u'|':
      case u'\\':
      case u'/':
      case u':':
      case u'"':
      case u'<':
      case u'>':
        return false;
      default:
        break;
    }
  }
  return true;
}

std::wstring WideFromUtf16(const std::u16string& text) {
  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    // A high surrogate followed by a low one forms one code point. For example, D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the low unit is then skipped.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      out.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00)));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      out.push_back(L'\xFFFD');
    } else {
      out.push_back(static_cast<wchar_t>(u));
    }
  }
  return out;
}
