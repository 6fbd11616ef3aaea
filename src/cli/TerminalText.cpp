/*
 * Escapes control bytes in UTF-8 text read from disk, so a terminal shows them instead of obeying
 * them; other bytes are copied unchanged.
 */
#include "cli/TerminalText.h"

#include <cstdio>

std::string TerminalText(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    char code[8];
    if (c < 0x20 || c == 0x7F) {
      std::snprintf(code, sizeof code, "\\x%02x", c);
      out += code;
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      // U+0080 to U+009F: C1 controls, which some terminals obey.
      std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned char>(utf8[i + 1]));
      out += code;
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}
