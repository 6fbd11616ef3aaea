// The carvable file type an extension names (the file-type table's code),
// or 0 when it names none.
#pragma once

#include <cstdint>
#include <string_view>

int32_t FileTypeOfExtension(std::wstring_view extension);
