/*
 * Converts between wide text and UTF-8 by hand, one character at a time, with no locale involved.
 * Both directions turn anything they cannot encode or decode into U+FFFD, so neither ever fails.
 * The buffer form of WideToUtf8 shares the encoder with the string form and only ever cuts the
 * output at a character boundary.
 */
#include "app/WideText.h"

namespace {

// Encodes one character (invalid ones as U+FFFD); returns its length.
size_t EncodeUtf8(wchar_t wc, char* out) {
  auto c = static_cast<char32_t>(wc);
  // Values past U+10FFFF and lone surrogate halves have no UTF-8 form, so they become U+FFFD,
  // which is written as 3 bytes.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  // Four bytes carry 21 bits; for example U+1F600 gives F0 9F 98 80.
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

}  // namespace

std::string WideToUtf8(std::wstring_view text) {
  std::string out;
  // One byte per character is a lower bound, so ASCII text needs no regrowth.
  out.reserve(text.size());
  char buf[4];
  for (wchar_t wc : text) out.append(buf, EncodeUtf8(wc, buf));
  return out;
}

size_t WideToUtf8(std::wstring_view text, char* out, size_t capacity) {
  size_t used = 0;
  char buf[4];
  for (wchar_t wc : text) {
    size_t n = EncodeUtf8(wc, buf);
    // Stops rather than split a character: with capacity 5 and the text "aé€", 'a' and 'é' use 3
    // bytes, '€' would need 3 more, and the result is 3.
    if (used + n > capacity) break;
    for (size_t i = 0; i < n; ++i) out[used + i] = buf[i];
    used += n;
  }
  return used;
}

std::wstring Utf8ToWide(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<unsigned char>(text[i]);
    char32_t c;
    size_t extra;
    if (b < 0x80) {
      c = b;
      extra = 0;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F;
      extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F;
      extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07;
      extra = 3;
    } else {
      out.push_back(L'\uFFFD');
      ++i;
      continue;
    }
    bool ok = true;
    for (size_t k = 1; k <= extra; ++k) {
      // A sequence cut short by the end of the text or by a non-continuation byte yields one
      // U+FFFD and resumes at the next byte, so the following bytes are read again as starts.
      if (i + k >= text.size()) { ok = false; break; }
      auto cb = static_cast<unsigned char>(text[i + k]);
      if ((cb & 0xC0) != 0x80) { ok = false; break; }
      c = (c << 6) | (cb & 0x3F);
    }
    if (!ok) {
      out.push_back(L'\uFFFD');
      ++i;
      continue;
    }
    out.push_back(static_cast<wchar_t>(c));
    i += extra + 1;
  }
  return out;
}
