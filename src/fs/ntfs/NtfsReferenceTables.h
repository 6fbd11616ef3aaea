// The standard $AttrDef and $UpCase contents of an NTFS volume, as mkntfs
// writes them. The scan recognises sectors of these two files by content.
// The data lives in the generated NtfsReferenceTables.cpp
// (tools/ntfs/extract_reference_tables.sh).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kAttrDefTableSize = 2560;  // five sectors
extern const uint8_t kAttrDefTable[kAttrDefTableSize];

// The upper-case table maps every UTF-16 unit to itself except these.
struct UpCaseException {
  uint16_t ch;
  uint16_t upper;
};
extern const UpCaseException kUpCaseExceptions[];
extern const size_t kUpCaseExceptionCount;

constexpr size_t kUpCaseTableSize = 65536 * 2;  // 256 sectors
// The whole table as it lies on disk (little-endian units), built once.
const uint8_t* UpCaseTableBytes();
