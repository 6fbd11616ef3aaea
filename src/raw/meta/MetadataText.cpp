/*
 * Converts text found in file metadata to UTF-8: Latin-1 and UTF-16 byte runs, XML character data
 * with entity references, and the text of a named XML element. The byte decoders stop at the first
 * NUL. XmlText passes each numeric reference through AppendUtf8, which turns NUL, surrogates and
 * values above U+10FFFF into U+FFFD.
 */
#include "raw/meta/MetadataText.h"

#include <cstdlib>

namespace qm::raw {

namespace {

// Encodes one code point in 1 to 4 bytes according to its range. For example, U+00E9 (233) gives
// 0xC0|3 = 0xC3 and 0x80|0x29 = 0xA9.
void AppendUtf8(uint32_t c, std::string* out) {
  if (c == 0 || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) c = 0xFFFD;
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | c >> 6));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | c >> 12));
    out->push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | c >> 18));
    out->push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::string Latin1ToUtf8(ByteSpan bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Each Latin-1 byte value is its own code point, so only values of 0x80 and above need two
    // bytes.
    if (bytes.data()[i] == 0) break;
    AppendUtf8(bytes.data()[i], &out);
  }
  return out;
}

std::string Utf16ToUtf8(ByteSpan bytes, bool bigEndian) {
  std::string out;
  size_t i = 0;
  uint16_t bom = 0;
  // The mark is read big-endian. FE FF reads as 0xFEFF and means big-endian; FF FE reads as 0xFFFE
  // and means little-endian. Either way the two mark bytes are skipped.
  if (bytes.Be16(0, &bom) && (bom == 0xFEFF || bom == 0xFFFE)) {
    bigEndian = bom == 0xFEFF;
    i = 2;
  }
  // i + 1 < size keeps every read inside a whole unit, so an odd last byte is dropped.
  for (; i + 1 < bytes.size(); i += 2) {
    uint16_t unit = 0;
    bigEndian ? bytes.Be16(i, &unit) : bytes.Le16(i, &unit);
    if (unit == 0) break;
    uint32_t c = unit;
    uint16_t low = 0;
    // A high surrogate combines only with a following low one. For example, D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = U+1F600. An unpaired surrogate falls through to AppendUtf8
    // and becomes U+FFFD.
    if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size() &&
        (bigEndian ? bytes.Be16(i + 2, &low) : bytes.Le16(i + 2, &low)) && low >= 0xDC00 && low < 0xE000) {
      c = 0x10000 + ((unit - 0xD800u) << 10) + (low - 0xDC00u);
      i += 2;
    }
    AppendUtf8(c, &out);
  }
  return out;
}

std::string XmlText(const std::string& text) {
  static const struct {
    const char* name;
    char c;
  } kEntities[] = {{"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out.push_back(text[i]);
      continue;
    }
    bool done = false;
    for (const auto& e : kEntities) {
      // On a match, i moves to the entity's ';', so the loop's ++i steps past it.
      if (text.compare(i + 1, std::char_traits<char>::length(e.name), e.name) == 0) {
        out.push_back(e.c);
        i += std::char_traits<char>::length(e.name);
        done = true;
        break;
      }
    }
    const size_t semicolon = text.find(';', i);
    // A numeric reference must end with ';' within 10 characters of the '&'. For "&#x41;", the
    // digits are "41", read as hex to give 'A', and i moves to the ';'.
    if (!done && i + 2 < text.size() && text[i + 1] == '#' && semicolon != std::string::npos && semicolon - i <= 10) {
      const bool hex = text[i + 2] == 'x' || text[i + 2] == 'X';
      const std::string digits = text.substr(i + (hex ? 3 : 2), semicolon - i - (hex ? 3 : 2));
      char* end = nullptr;
      const unsigned long c = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
      // strtoul must use up every digit. Otherwise the reference is not decoded, and the '&' and
      // the characters after it are copied literally.
      if (!digits.empty() && end && *end == 0) {
        AppendUtf8(static_cast<uint32_t>(c), &out);
        i = semicolon;
        done = true;
      }
    }
    if (!done) out.push_back('&');
  }
  return out;
}

// Accepts "<name" only when '>' or a space follows, so searching for "dc:title" skips
// "<dc:titles>". A self-closing element gives empty text. The content runs to the first "</name>"
// and is then unescaped by XmlText.
std::string XmlElement(const std::string& xml, const std::string& name) {
  const std::string open = "<" + name;
  size_t at = 0;
  while ((at = xml.find(open, at)) != std::string::npos) {
    const size_t after = at + open.size();
    if (after < xml.size() && (xml[after] == '>' || xml[after] == ' ')) break;
    at = after;
  }
  if (at == std::string::npos) return {};
  const size_t start = xml.find('>', at);
  if (start == std::string::npos || xml[start - 1] == '/') return {};
  const size_t end = xml.find("</" + name + ">", start);
  if (end == std::string::npos) return {};
  return XmlText(xml.substr(start + 1, end - start - 1));
}

}  // namespace qm::raw
