// The carvable file type a file name's extension gives, for the evidence
// that checks a volume's geometry against the carved files.
#pragma once

#include <cstdint>
#include <string>

// 0 when the name has no extension or the extension names no type.
int32_t FileTypeOfName(const std::u16string& name);
