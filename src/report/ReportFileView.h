// How the contents of a report file are shown: its first 64 KiB, as text
// when its first bytes are text, else as a hexadecimal dump.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr size_t kReportViewBytes = 65536;

// The first `limit` bytes of a regular file (not through a link); empty when
// it cannot be read or is empty.
std::vector<uint8_t> ReadFileHead(const std::string& path, size_t limit = kReportViewBytes);

// Text when fewer than five of the first 100 bytes (or of all, for a shorter
// file) fall outside 0x20..0x7E and 0x09..0x0D.
bool IsTextContent(const std::vector<uint8_t>& bytes);

// floor(n / 16) + 1 lines, each "0x<offset>: ", four little-endian 32-bit
// words and the sixteen bytes as characters (control and high bytes as
// "."); bytes past the end count as zero. An empty line ends the dump.
std::string HexDumpText(const std::vector<uint8_t>& bytes);
