// Partition type GUIDs of GUID partition tables.
#pragma once

#include <string>

#include "storage/ByteSpan.h"

// The GUID of the first 16 bytes as upper-case text in the usual 8-4-4-4-12
// grouping (the first three groups little-endian), or "" when too short.
std::string GuidText(ByteSpan guid);

// True when a 128-byte GPT entry's type GUID is one of the partition types
// the product knows (firmware, Windows, Linux, BSD, Apple, Solaris and
// ChromeOS types). A zero GUID, which marks an empty entry, is not.
bool IsKnownGptType(ByteSpan entry);

// True when a 128-byte GPT entry is in use (its type GUID is not zero).
bool IsUsedGptEntry(ByteSpan entry);
