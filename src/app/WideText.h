// Conversions between wide text (wchar_t, UTF-32 here) and UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

std::string WideToUtf8(std::wstring_view text);
std::wstring Utf8ToWide(std::string_view text);

// Converts into a caller's buffer without allocating; stops before the first
// character that does not fit whole. Returns the bytes written (no NUL).
size_t WideToUtf8(std::wstring_view text, char* out, size_t capacity);
