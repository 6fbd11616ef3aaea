/*
 * Reads a PDF's title by text search rather than by parsing the document. ReadPdfMetadata checks
 * the header and takes the object number from the last /Info entry in the tail, else in the head.
 * It then finds "N 0 obj" in the tail or head, and PdfString decodes the /Title value. Strings are
 * literal or hex, capped at kMaxString bytes. They become UTF-8 from UTF-16BE with a byte-order
 * mark, from UTF-8 with its mark, or from Latin-1.
 */
#include "raw/meta/PdfInfoReader.h"

#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>

#include "raw/meta/MetadataText.h"

namespace qm::raw {

namespace {

constexpr size_t kMaxString = 1024;

// NUL counts as white space here, along with the usual blanks and line ends.
bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == 0; }

// The object number of the last "/Info N G R" in text; 0 when none.
unsigned long InfoObject(std::string_view text) {
  // rfind picks the last /Info in the text, so a later entry wins over an earlier one.
  const size_t at = text.rfind("/Info");
  if (at == std::string_view::npos) return 0;
  // Reads up to 32 characters after "/Info". strtoul skips leading blanks and stops at the
  // generation number, so "/Info 12 0 R" gives 12. With no digits, the result is 0.
  const std::string rest(text.substr(at + 5, 32));
  char* end = nullptr;
  const unsigned long number = std::strtoul(rest.c_str(), &end, 10);
  return end != rest.c_str() ? number : 0;
}

// The text of a literal "(...)" or hex "<...>" string at the start of s.
std::string PdfString(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsSpace(s[i])) ++i;
  std::string raw;
  if (i < s.size() && s[i] == '(') {
    // depth counts unescaped parentheses, so a balanced inner pair stays part of the string. The
    // string ends at the ')' that brings depth back to 0.
    int depth = 1;
    for (++i; i < s.size() && raw.size() < kMaxString; ++i) {
      char c = s[i];
      if (c == '\\' && i + 1 < s.size()) {
        c = s[++i];
        switch (c) {
          case 'n': raw.push_back('\n'); break;
          case 'r': raw.push_back('\r'); break;
          case 't': raw.push_back('\t'); break;
          case 'b': raw.push_back('\b'); break;
          case 'f': raw.push_back('\f'); break;
          // A backslash before a line end continues the line and adds nothing.
          case '\r':
          case '\n': break;
          default:
            // Takes up to three octal digits, so "\101" gives 65, which is 'A'.
            if (c >= '0' && c <= '7') {
              int value = c - '0';
              for (int k = 0; k < 2 && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '7'; ++k) {
                value = value * 8 + (s[++i] - '0');
              }
              raw.push_back(static_cast<char>(value));
            } else {
              // Any other escaped character stands for itself: "\(" gives "(" without changing
              // depth.
              raw.push_back(c);
            }
        }
        continue;
      }
      if (c == '(') ++depth;
      if (c == ')' && --depth == 0) break;
      raw.push_back(c);
    }
  } else if (i < s.size() && s[i] == '<') {
    int high = -1;
    for (++i; i < s.size() && s[i] != '>' && raw.size() < kMaxString; ++i) {
      // Characters that are not hex digits, such as white space, are skipped. A final unpaired
      // digit is dropped, so "<48 65 7>" gives "He".
      if (!std::isxdigit(static_cast<unsigned char>(s[i]))) continue;
      const int v = std::isdigit(static_cast<unsigned char>(s[i])) ? s[i] - '0' : (std::tolower(s[i]) - 'a' + 10);
      if (high < 0) {
        high = v;
      } else {
        raw.push_back(static_cast<char>(high * 16 + v));
        high = -1;
      }
    }
  } else {
    return {};
  }
  const ByteSpan bytes(raw.data(), raw.size());
  // UTF-16BE is chosen only when the FE FF mark starts the string, and Utf16ToUtf8 skips that
  // mark. Everything else without the UTF-8 mark is read as Latin-1.
  if (raw.size() >= 2 && uint8_t(raw[0]) == 0xFE && uint8_t(raw[1]) == 0xFF) return Utf16ToUtf8(bytes, true);
  if (raw.size() >= 3 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0) return raw.substr(3);
  return Latin1ToUtf8(bytes);
}

// The /Title of object number in text; false when the object is not there.
bool TitleOfObject(std::string_view text, unsigned long number, std::string* title) {
  // Only generation 0 objects are matched. The number must start the text or follow white space,
  // so a search for "12 0 obj" skips "112 0 obj".
  const std::string head = std::to_string(number) + " 0 obj";
  size_t at = 0;
  while ((at = text.find(head, at)) != std::string_view::npos) {
    if (at == 0 || IsSpace(text[at - 1])) break;
    at += head.size();
  }
  if (at == std::string_view::npos) return false;
  // The object runs to the next "endobj", or to the end of the text when that is cut off. When
  // there is no /Title, title is left alone but the object still counts as found.
  const size_t end = text.find("endobj", at);
  const std::string_view object = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
  const size_t key = object.find("/Title");
  if (key != std::string_view::npos) *title = PdfString(object.substr(key + 6));
  return true;
}

}  // namespace

bool ReadPdfMetadata(CarvedBytes& bytes, CarvedMetadata* out) {
  const ByteSpan head = bytes.Head();
  uint64_t tailOffset = 0;
  const ByteSpan tail = bytes.Tail(&tailOffset);
  const std::string_view first(reinterpret_cast<const char*>(head.data()), head.size());
  const std::string_view last(reinterpret_cast<const char*>(tail.data()), tail.size());
  // The header must be at the very start of the head.
  if (first.substr(0, 5) != "%PDF-") return false;
  unsigned long number = InfoObject(last);
  if (!number) number = InfoObject(first);
  if (!number) return false;
  std::string title;
  // The tail is searched first, as for the /Info number.
  if (!TitleOfObject(last, number, &title)) TitleOfObject(first, number, &title);
  out->title = title;
  // out->title is overwritten even when empty. Success needs a non-empty title.
  return !title.empty();
}

}  // namespace qm::raw
