// NTFS attribute headers and the values of $STANDARD_INFORMATION and
// $FILE_NAME, read through checked spans.
#pragma once

#include <cstdint>
#include <string>

#include "storage/ByteSpan.h"

enum NtfsAttributeType : uint32_t {
  NTFS_STANDARD_INFORMATION = 0x10,
  NTFS_ATTRIBUTE_LIST = 0x20,
  NTFS_FILE_NAME = 0x30,
  NTFS_VOLUME_NAME = 0x60,
  NTFS_DATA = 0x80,
  NTFS_INDEX_ROOT = 0x90,
  NTFS_INDEX_ALLOCATION = 0xA0,
  NTFS_LOGGED_UTILITY_STREAM = 0x100,
  NTFS_END_OF_ATTRIBUTES = 0xFFFFFFFF,
};

constexpr uint16_t kAttributeCompressed = 0x0001;
constexpr uint16_t kAttributeEncrypted = 0x4000;
constexpr uint32_t kFileNameDirectoryFlag = 0x10000000;
constexpr uint64_t kRecordNumberMask = 0x0000FFFFFFFFFFFFull;
constexpr uint64_t kUnknownRecord = ~0ull;

struct AttributeHeader {
  uint32_t type = 0;
  uint32_t length = 0;
  uint8_t nonResident = 0;
  uint8_t nameLength = 0;
  uint16_t flags = 0;
};

// attr spans the whole attribute (its length field's bytes).
bool ReadAttributeHeader(ByteSpan attr, AttributeHeader* out);

// The value of a resident attribute by its value-offset and value-length
// fields; false when it does not lie inside attr.
bool ResidentValue(ByteSpan attr, ByteSpan* value, uint32_t* valueOffset = nullptr);

struct NonResidentHeader {
  uint64_t startVcn = 0;
  uint16_t runListOffset = 0;
  uint16_t compressionUnit = 0;
  uint64_t allocatedSize = 0;
  uint64_t dataSize = 0;
  uint64_t initializedSize = 0;
};

// False when the header's fields do not lie inside attr.
bool ReadNonResidentHeader(ByteSpan attr, NonResidentHeader* out);

// The run-list bytes of a non-resident attribute (to the attribute's end).
ByteSpan RunListBytes(ByteSpan attr);

struct FileNameInfo {
  uint64_t parent = 0;  // 48-bit record number
  uint64_t creationTime = 0;
  uint64_t modificationTime = 0;
  uint64_t accessTime = 0;
  uint64_t dataSize = 0;
  uint32_t flags = 0;
  uint8_t nameSpace = 0;  // values above 4 are read as 4
  std::u16string name;
};

// The value of a $FILE_NAME attribute, read at offset 24 of the attribute;
// false when it is not resident or the name does not lie inside attr.
bool ReadFileName(ByteSpan attr, FileNameInfo* out);

// Whether a name holds a character no NTFS name may carry ("/" or NUL).
// The characters Windows keeps out of its names (: * ? \ " < > |) are
// allowed in the POSIX name space and written by other systems.
bool HasForbiddenNameCharacter(const std::u16string& name);

struct StandardInformation {
  uint64_t creationTime = 0;
  uint64_t modificationTime = 0;
  uint64_t accessTime = 0;
  uint32_t attributes = 0;
};

// The value of a $STANDARD_INFORMATION attribute, read at offset 24; false
// when the attribute is shorter than 24 + 40 bytes.
bool ReadStandardInformation(ByteSpan attr, StandardInformation* out);

// UTF-16 from disk to wide text; valid surrogate pairs become one
// character, anything else is kept unit by unit.
std::wstring NtfsNameToWide(const std::u16string& name);
