#include "ui/preview/TextEncoding.h"

#include <algorithm>

#include "ui/AnsiText.h"

namespace {

constexpr size_t kSample = 1 << 20;
constexpr size_t kUtf16Sample = 4096;

// Bytes of the UTF-8 sequence a lead byte starts; 0 for a byte that
// cannot start one (a continuation byte, or a lead of an overlong or
// out-of-range form).
size_t SequenceLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whether bytes[0 .. n) start a well-formed sequence of n bytes; a sequence
// cut short by the end of the bytes is well-formed so far.
bool WellFormed(const uint8_t* s, size_t n, size_t available) {
  for (size_t i = 1; i < std::min(n, available); ++i) {
    if ((s[i] & 0xC0) != 0x80) return false;
  }
  if (available < 2) return true;
  // The second byte's range rules out overlong forms, surrogates and code
  // points above U+10FFFF.
  if (s[0] == 0xE0 && s[1] < 0xA0) return false;
  if (s[0] == 0xED && s[1] > 0x9F) return false;
  if (s[0] == 0xF0 && s[1] < 0x90) return false;
  if (s[0] == 0xF4 && s[1] > 0x8F) return false;
  return true;
}

bool LooksLikeUtf8(const uint8_t* bytes, size_t length) {
  size_t i = 0;
  while (i < length) {
    const size_t n = SequenceLength(bytes[i]);
    if (n == 0 || !WellFormed(bytes + i, n, length - i)) return false;
    i += n;
  }
  return true;
}

// Mostly Latin text in UTF-16 has a zero in every other byte, binary data
// has zeros on both sides.
TextEncoding GuessUtf16(const uint8_t* bytes, size_t length, bool* found) {
  const size_t n = std::min(length, kUtf16Sample) & ~size_t{1};
  size_t evenZeros = 0, oddZeros = 0;
  for (size_t i = 0; i < n; i += 2) {
    evenZeros += bytes[i] == 0;
    oddZeros += bytes[i + 1] == 0;
  }
  const size_t units = n / 2;
  *found = units >= 2;
  if (*found && oddZeros * 10 >= units * 3 && evenZeros * 20 < units) return TextEncoding::kUtf16LE;
  if (*found && evenZeros * 10 >= units * 3 && oddZeros * 20 < units) return TextEncoding::kUtf16BE;
  *found = false;
  return TextEncoding::kCodePage1252;
}

}  // namespace

DetectedEncoding DetectTextEncoding(const uint8_t* bytes, size_t length) {
  if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) return {TextEncoding::kUtf8, 3};
  if (length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return {TextEncoding::kUtf16LE, 2};
  if (length >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return {TextEncoding::kUtf16BE, 2};
  bool utf16 = false;
  const TextEncoding guess = GuessUtf16(bytes, length, &utf16);
  if (utf16) return {guess, 0};
  if (LooksLikeUtf8(bytes, std::min(length, kSample))) return {TextEncoding::kUtf8, 0};
  return {};
}

QString DecodeText(TextEncoding encoding, const uint8_t* bytes, size_t length) {
  switch (encoding) {
    case TextEncoding::kUtf8: {
      // Leave out a sequence that the end of the bytes cuts.
      size_t end = length;
      for (size_t back = 1; back <= std::min<size_t>(3, length); ++back) {
        const uint8_t b = bytes[length - back];
        if ((b & 0xC0) == 0x80) continue;
        if (SequenceLength(b) > back) end = length - back;
        break;
      }
      return QString::fromUtf8(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(end));
    }
    case TextEncoding::kUtf16LE:
    case TextEncoding::kUtf16BE: {
      QString text;
      text.reserve(static_cast<qsizetype>(length / 2));
      const bool little = encoding == TextEncoding::kUtf16LE;
      for (size_t i = 0; i + 1 < length; i += 2) {
        const char16_t unit = little ? static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8))
                                     : static_cast<char16_t>((bytes[i] << 8) | bytes[i + 1]);
        text.append(QChar(unit));
      }
      // A lead surrogate without its trail is a cut character.
      if (!text.isEmpty() && text.back().isHighSurrogate()) text.chop(1);
      return text;
    }
    case TextEncoding::kCodePage1252: break;
  }
  return AnsiText(bytes, length);
}
