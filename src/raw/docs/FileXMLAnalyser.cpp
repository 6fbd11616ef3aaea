/*
 * Carves XML and SVG text by its root element. CheckHeader takes a sector that starts with an XML
 * declaration or an svg tag, names the root with RootName, refuses plist roots, and types SVG for
 * svg or a prefixed :svg root. ComputeSize names the root again with its offset, then sizes the
 * file to the line ends after the root's closing tag, or to the text run's end when that tag is
 * not found.
 */
#include "raw/docs/FileXMLAnalyser.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "raw/ByteWindowReader.h"
#include "raw/CarveLimit.h"
#include "raw/docs/TextRun.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The root element's name in the first sector, after the declaration,
// processing instructions, comments and the document type; empty when none
// is there or the sector holds no text before it.
std::string_view RootName(std::string_view head, size_t* rootAt) {
  size_t at = 0;
  while (at < head.size()) {
    if (IsBlank(head[at])) {
      ++at;
      continue;
    }
    if (head[at] != '<') return {};
    std::string_view rest = head.substr(at);
    std::string_view terminator;
    if (rest.substr(0, 2) == "<?") terminator = "?>";
    else if (rest.substr(0, 4) == "<!--") terminator = "-->";
    else if (rest.substr(0, 2) == "<!") terminator = ">";
    else {
      size_t end = 1;
      while (end < rest.size() && !IsBlank(rest[end]) && rest[end] != '>' && rest[end] != '/') ++end;
      // A bare '<' is refused, and so is a name that reaches the end of the text, since it may be
      // cut short there.
      if (end == 1 || end == rest.size()) return {};
      *rootAt = at;
      return rest.substr(1, end - 1);
    }
    const size_t close = rest.find(terminator);
    if (close == std::string_view::npos) return {};
    at += close + terminator.size();
  }
  return {};
}

bool IsSvg(std::string_view root) {
  // A namespace prefix counts: "s:svg" matches, but ":svg" alone has size 4 and does not.
  return root == "svg" || (root.size() > 4 && root.substr(root.size() - 4) == ":svg");
}

}  // namespace

void FileXMLAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) {
  Register(list, "<?xml");
  Register(list, "<svg");
}

int FileXMLAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  const std::string_view head(reinterpret_cast<const char*>(sector), 512);
  if (head.substr(0, 5) != "<?xml" && head.substr(0, 4) != "<svg") return 0;
  size_t rootAt = 0;
  // The text stops at the first NUL; with no NUL, find gives npos and substr keeps all 512 bytes.
  const std::string_view root = RootName(head.substr(0, head.find('\0')), &rootAt);
  if (root.empty() || root == "plist") return 0;
  record->fileType = IsSvg(root) ? qm::FILE_TYPE_SVG : qm::FILE_TYPE_XML;
  return 1;
}

int FileXMLAnalyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader reader(device, record->startSector);
  const uint64_t limit = CarveLimit(device, record->startSector);
  const ByteSpan first = reader.SpanAt(0);
  if (first.size() < 512) return 0;
  const std::string_view head(reinterpret_cast<const char*>(first.data()), 512);
  size_t rootAt = 0;
  const std::string root(RootName(head.substr(0, head.find('\0')), &rootAt));
  if (root.empty()) return 0;
  const uint64_t textEnd = TextRunEnd(reader, 0, limit);
  const std::string closing = "</" + root + ">";
  const int64_t close = reader.Find(closing.data(), closing.size(), rootAt, textEnd);
  record->size = close < 0 ? textEnd : AfterLineEnds(reader, static_cast<uint64_t>(close) + closing.size(), textEnd);
  return record->size > 0;
}
