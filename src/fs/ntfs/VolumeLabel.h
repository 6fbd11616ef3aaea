// The volume label of an NTFS volume, from its "$Volume" record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "storage/ByteSpan.h"

class IStorageDev;

// The label of a "$Volume" record (1024 bytes, update sequence not
// applied), cut to maxChars characters; *label is left as it was when the
// record is not a "$Volume" record or holds no label inside its first
// 1024 bytes. Returns whether a label was copied.
bool ReadVolumeLabel(ByteSpan record, std::wstring* label, size_t maxChars);

// Reads record 3 of the volume whose boot sector (512 bytes, already
// recognised) lies at volumeStart, and takes its label. False only when
// the record cannot be read.
bool ReadNtfsVolumeLabel(IStorageDev* device, uint64_t volumeStart, const uint8_t* bootSector, std::wstring* label,
                         size_t maxChars = 127);
