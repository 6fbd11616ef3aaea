// Conversions between wide text (wchar_t, UTF-32 here) and UTF-8.
#pragma once

#include <string>
#include <string_view>

std::string WideToUtf8(std::wstring_view text);
std::wstring Utf8ToWide(std::string_view text);
