// Where text found by sniffing ends: text is printable ASCII, tab, line
// feed, form feed, carriage return and well-formed UTF-8; a NUL, another
// control character or a broken UTF-8 sequence is where a file's slack or
// another file's bytes begin.
#pragma once

#include <cstdint>

class ByteWindowReader;

// The offset of the first byte at or after from that is not text (the
// start of a broken UTF-8 sequence), or limit.
uint64_t TextRunEnd(ByteWindowReader& reader, uint64_t from, uint64_t limit);

// The end of a text file whose last element or block ends at from: after
// the line ends (and the blanks before them) that follow, at most limit.
uint64_t AfterLineEnds(ByteWindowReader& reader, uint64_t from, uint64_t limit);
