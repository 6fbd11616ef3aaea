// Bytes shown as text in the Western ANSI code page (Windows-1252), as the
// previews show files whose encoding is not known.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

// glyphs: control characters 0x1E, 0x1F and 0x7F become their printable
// glyph forms (as in the hexadecimal dump's character column).
QString AnsiText(const uint8_t* bytes, size_t length, bool glyphs = false);
