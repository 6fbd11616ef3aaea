/*
 * Reads fields of NTFS attributes from a ByteSpan over one attribute, as little-endian values at
 * fixed offsets, most of them after checking that the span holds them; it also converts names to
 * wide strings.
 */
#include "fs/ntfs/NtfsAttribute.h"

namespace {
constexpr size_t kFixedValueOffset = 24;
}

bool ReadAttributeHeader(ByteSpan attr, AttributeHeader* out) {
  if (!attr.Has(0, 16)) return false;
  out->type = attr.Le32At(0);
  out->length = attr.Le32At(4);
  out->nonResident = attr.U8At(8);
  out->nameLength = attr.U8At(9);
  out->flags = attr.Le16At(12);
  return true;
}

bool ResidentValue(ByteSpan attr, ByteSpan* value, uint32_t* valueOffset) {
  uint32_t length = 0;
  uint16_t offset = 0;
  // The value's length is at byte 16 and its offset at byte 20; a value running past the span
  // fails.
  if (!attr.Le32(16, &length) || !attr.Le16(20, &offset)) return false;
  if (!attr.Has(offset, length)) return false;
  *value = attr.Slice(offset, length);
  if (valueOffset) *valueOffset = offset;
  return true;
}

bool ReadNonResidentHeader(ByteSpan attr, NonResidentHeader* out) {
  if (!attr.Has(0, 64)) return false;
  out->startVcn = attr.Le64At(16);
  out->runListOffset = attr.Le16At(32);
  out->compressionUnit = attr.Le16At(34);
  out->allocatedSize = attr.Le64At(40);
  out->dataSize = attr.Le64At(48);
  out->initializedSize = attr.Le64At(56);
  return true;
}

ByteSpan RunListBytes(ByteSpan attr) { return attr.From(attr.Le16At(32)); }

bool ReadFileName(ByteSpan attr, FileNameInfo* out) {
  // Only resident attributes are read, with the value taken at offset 24 rather than at the stored
  // offset.
  if (attr.U8At(8) != 0) return false;
  ByteSpan v = attr.From(kFixedValueOffset);
  if (!v.Has(0, 66)) return false;
  // The length counts UTF-16 units, so the name needs twice that many bytes from byte 66.
  uint8_t length = v.U8At(64);
  if (!v.Has(66, size_t{length} * 2)) return false;
  out->parent = v.Le64At(0) & kRecordNumberMask;
  out->creationTime = v.Le64At(8);
  out->modificationTime = v.Le64At(16);
  out->accessTime = v.Le64At(32);
  out->dataSize = v.Le64At(48);
  out->flags = v.Le32At(56);
  // Namespaces above 4 are clamped to 4.
  out->nameSpace = v.U8At(65) > 4 ? 4 : v.U8At(65);
  out->name.resize(length);
  for (size_t i = 0; i < length; ++i) out->name[i] = static_cast<char16_t>(v.Le16At(66 + 2 * i));
  return true;
}

bool HasForbiddenNameCharacter(const std::u16string& name) {
  // The count 2 puts the embedded null character into the set.
  return name.find_first_of(u"/\0", 0, 2) != std::u16string::npos;
}

bool ReadStandardInformation(ByteSpan attr, StandardInformation* out) {
  if (!attr.Has(0, kFixedValueOffset + 40)) return false;
  ByteSpan v = attr.From(kFixedValueOffset);
  out->creationTime = v.Le64At(0);
  out->modificationTime = v.Le64At(8);
  out->accessTime = v.Le64At(24);
  out->attributes = v.Le32At(32);
  return true;
}

std::wstring NtfsNameToWide(const std::u16string& name) {
  std::wstring out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    char16_t c = name[i];
    // A high surrogate followed by a low one becomes one code point, e.g. D83D DE00 gives 0x1F600;
    // an unpaired surrogate is copied as it is.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] < 0xE000) {
      out.push_back(static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (name[i + 1] - 0xDC00)));
      ++i;
    } else {
      out.push_back(static_cast<wchar_t>(c));
    }
  }
  return out;
}
