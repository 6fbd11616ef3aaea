/*
 * Turns each byte into one UTF-16 character: a byte keeps its value as code point except 0x80 to
 * 0x9F, which go through the table, and, on request, three control bytes that get glyph forms.
 */
#include "ui/preview/AnsiText.h"

namespace {

// 0x80 .. 0x9F of Windows-1252; the five undefined bytes keep their value.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

QString AnsiText(const uint8_t* bytes, size_t length, bool glyphs) {
  // One character per byte, so the loop writes each slot exactly once.
  QString text(static_cast<qsizetype>(length), Qt::Uninitialized);
  QChar* out = text.data();
  for (size_t i = 0; i < length; ++i) {
    const uint8_t b = bytes[i];
    char16_t c = b;
    if (b >= 0x80 && b < 0xA0) c = kHigh[b - 0x80];
    if (glyphs) {
      if (b == 0x1E) c = 0x25B2;
      if (b == 0x1F) c = 0x25BC;
      if (b == 0x7F) c = 0x2302;
    }
    out[i] = QChar(c);
  }
  return text;
}
