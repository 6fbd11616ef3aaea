/*
 * Builds the map from type name to extension list out of the shared MIME database. Glob lines give
 * extension and type pairs, and each type's XML file gives its English name. Extensions are then
 * grouped under those names. Two catch-all entries come first under prefixed keys, and
 * FileTypeChoices builds the map once per process.
 */
#include "scan/FileTypeChoices.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "app/StringTable.h"
#include "app/WideText.h"

namespace {

constexpr int kAllFilesText = 207;

// "*.ext" globs give ".ext"; globs with other wildcards name no extension.
bool ExtensionOfGlob(const std::string& glob, std::string* extension) {
  // "*.png" gives ".png"; a bare "*" or a glob without a leading "*." gives nothing.
  if (glob.size() < 3 || glob.compare(0, 2, "*.") != 0) return false;
  std::string ext = glob.substr(1);
  // A glob such as "*.[ch]" is rejected because it would stand for more than one extension.
  if (ext.find_first_of("*?[]") != std::string::npos) return false;
  *extension = ext;
  return true;
}

// (extension, MIME type) pairs of globs2 ("weight:type:glob[:flags]"), or
// of the older globs ("type:glob").
std::vector<std::pair<std::string, std::string>> ReadGlobs(const std::string& mimeDir) {
  std::vector<std::pair<std::string, std::string>> out;
  std::ifstream in(mimeDir + "/globs2");
  // globs2 is read when it can be opened; otherwise the older globs file is read, whose lines have
  // no weight field.
  bool weighted = true;
  if (!in) {
    in.open(mimeDir + "/globs");
    weighted = false;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::stringstream ss(line);
    std::string f;
    while (std::getline(ss, f, ':')) fields.push_back(f);
    // The type is the second field in globs2 and the first in globs, and the glob follows it:
    // "50:image/png:*.png" splits into 50, image/png and *.png, with typeAt 1.
    const size_t typeAt = weighted ? 1 : 0;
    if (fields.size() < typeAt + 2) continue;
    std::string extension;
    if (ExtensionOfGlob(fields[typeAt + 1], &extension)) out.emplace_back(extension, fields[typeAt]);
  }
  return out;
}

// The English comment of a MIME type: the first <comment> without a
// language in <mimeDir>/<type>.xml.
std::string TypeComment(const std::string& mimeDir, const std::string& type) {
  // A type containing ".." is refused, so the path built from it cannot climb above mimeDir.
  if (type.find("..") != std::string::npos) return {};
  std::ifstream in(mimeDir + "/" + type + ".xml");
  std::string line;
  while (std::getline(in, line)) {
    size_t open = line.find("<comment>");
    if (open == std::string::npos) continue;
    size_t close = line.find("</comment>", open);
    if (close == std::string::npos) continue;
    // 9 is the length of "<comment>". Only a comment whose two tags sit on one line is taken, and
    // a tag that carries a language attribute never equals "<comment>".
    std::string text = line.substr(open + 9, close - open - 9);
    for (auto [entity, ch] : {std::pair{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}}) {
      // The search resumes one character past the replacement's start, so the "&" left by "&amp;"
      // is not matched again as "&amp;".
      for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
        text.replace(at, std::string(entity).size(), ch);
      }
    }
    return text;
  }
  return {};
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

FileTypeChoiceMap BuildFileTypeChoices(const std::string& mimeDir) {
  FileTypeChoiceMap choices;
  // The key is ".00" followed by the localized text, so it sorts before names that begin with a
  // letter or a digit, and lists strip the three-character prefix.
  choices[L".00" + LoadText(kAllFilesText)] = L"*";
  // No type name exists for "any file" in the MIME database.
  choices[L".01Type"] = L"*";

  // Extensions in the order of their names, each once, as a registry of
  // extensions would list them.
  auto globs = ReadGlobs(mimeDir);
  // The sort is stable and compares lowercased extensions, so equal extensions keep their order
  // from the glob file; the first one then survives the duplicate check below.
  std::stable_sort(globs.begin(), globs.end(),
                   [](const auto& a, const auto& b) { return Lower(a.first) < Lower(b.first); });
  std::set<std::string> seen;
  std::map<std::string, std::wstring> names;
  for (const auto& [extension, type] : globs) {
    // Extensions are compared without regard to case, and the spelling seen first is the one
    // listed.
    if (!seen.insert(Lower(extension)).second) continue;
    auto it = names.find(type);
    // Each type's XML is read once. An empty comment is cached too, and every extension of that
    // type is skipped.
    if (it == names.end()) it = names.emplace(type, Utf8ToWide(TypeComment(mimeDir, type))).first;
    std::wstring name = it->second;
    if (name.empty()) continue;
    // Only an ASCII lowercase first letter is raised to upper case.
    if (name[0] >= L'a' && name[0] <= L'z') name[0] = static_cast<wchar_t>(name[0] - L'a' + L'A');
    std::wstring& list = choices[name];
    // A name reached by several extensions lists them all, as in ".a;.b", in sorted extension
    // order.
    if (!list.empty()) list += L";";
    list += Utf8ToWide(extension);
  }
  return choices;
}

const FileTypeChoiceMap& FileTypeChoices() {
  // C++ runs this initializer once, on the first call, even when several threads make that first
  // call together.
  static const FileTypeChoiceMap choices = BuildFileTypeChoices("/usr/share/mime");
  return choices;
}
