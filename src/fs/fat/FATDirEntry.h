// A view of one 32-byte FAT directory entry: a short (8.3) entry, a volume
// label or one part of a long name.
#pragma once

#include <cstdint>
#include <string>

#include "storage/ByteSpan.h"

constexpr size_t kDirEntrySize = 32;
constexpr uint8_t kDeletedMark = 0xE5;
constexpr uint8_t kLongNameAttr = 0x0F;
constexpr uint8_t kVolumeLabelAttr = 0x08;
constexpr uint8_t kDirectoryAttr = 0x10;

class CFATDirEntry {
public:
  // An entry shorter than 32 bytes is a view of nothing: every test fails.
  explicit CFATDirEntry(ByteSpan bytes) : e_(bytes.Slice(0, kDirEntrySize)) {}

  // The sanity tests of an entry. The strict form also requires the size
  // and first cluster of a file to agree (both zero or both set).
  bool IsValid(bool strict) const;

  bool IsLongNameEntry() const { return Attr() == kLongNameAttr; }
  bool IsVolumeLabel() const { return Attr() == kVolumeLabelAttr; }
  bool IsDirectory() const { return (Attr() & kDirectoryAttr) != 0; }
  bool IsDeleted() const { return e_.U8At(0) == kDeletedMark; }
  bool IsAllZero() const;
  bool IsDotEntry() const;
  bool IsDotDotEntry() const;

  uint8_t Attr() const { return e_.U8At(11); }
  uint32_t GetFirstCluster() const { return (uint32_t{e_.Le16At(20)} << 16) | e_.Le16At(26); }
  uint16_t GetFirstClusterHigh() const { return e_.Le16At(20); }
  uint32_t GetFileSize() const { return e_.Le32At(28); }
  uint16_t GetCreationTime() const { return e_.Le16At(14); }
  uint16_t GetCreationDate() const { return e_.Le16At(16); }
  uint16_t GetAccessDate() const { return e_.Le16At(18); }
  uint16_t GetWriteTime() const { return e_.Le16At(22); }
  uint16_t GetWriteDate() const { return e_.Le16At(24); }
  uint8_t FirstByte() const { return e_.U8At(0); }

  // Appends the up to 13 UTF-16 units of a long-name entry, stopping at the
  // first 0 unit.
  void GetLongNamePart(std::u16string* out) const;

  // The 8.3 name as shown: trailing spaces dropped, a deleted mark shown as
  // "#", name and extension joined with "." (without it for a label).
  std::wstring FormatShortName(bool label) const;
  // The extension bytes without trailing spaces, decoded.
  std::wstring GetShortExtension() const;

private:
  ByteSpan e_;
};

// True for a non-empty long name without the characters ? * | \ / : " < >.
bool IsValidLongName(const std::u16string& name);

// UTF-16 as wide text; unpaired surrogates become U+FFFD.
std::wstring WideFromUtf16(const std::u16string& text);
