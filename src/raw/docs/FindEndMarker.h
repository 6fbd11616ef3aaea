// The end search shared by text-like formats: the file ends just after the
// first occurrence of a marker (ASCII letters compared without case), or
// at the limit when no marker comes first.
#pragma once

#include <cstddef>
#include <cstdint>

class ByteWindowReader;

// On success sets *size to the offset after the marker, or to limit when
// the marker was not found before it; fails (false) when the bytes run out
// first. A limit of 0 means the scan options' largest carved size.
bool FindEndMarker(ByteWindowReader& reader, const uint8_t* marker, size_t length, uint64_t limit, uint64_t* size);
