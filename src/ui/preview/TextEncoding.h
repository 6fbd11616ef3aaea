// The encoding a text file is previewed in: UTF-8 (with or without its
// byte order mark) and UTF-16 (with a mark, or by the zero bytes of mostly
// Latin text) are recognised; anything else is read as Windows-1252.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

enum class TextEncoding { kCodePage1252, kUtf8, kUtf16LE, kUtf16BE };

struct DetectedEncoding {
  TextEncoding encoding = TextEncoding::kCodePage1252;
  size_t markLength = 0;  // bytes of the byte order mark at the start
};

// Looks at the first megabyte at most.
DetectedEncoding DetectTextEncoding(const uint8_t* bytes, size_t length);

// Whole characters only: a sequence cut at the end of the bytes is dropped.
QString DecodeText(TextEncoding encoding, const uint8_t* bytes, size_t length);
