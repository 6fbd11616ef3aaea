/*
 * Turns the wildcard name and extension list of a search into boost regular expressions and
 * filters found files with them. SearchCriteria::Compile builds namePattern and maskPattern and
 * orders the time window, so it must run before MatchesCriteria. WholeMatch treats an empty
 * pattern, or one that throws while matching, as matching nothing. CollectMatches walks a subtree
 * with the same sibling stack used elsewhere, gathers the files (never folders) that pass, and can
 * check them in the tree as it goes.
 */
#include "scan/SearchCriteria.h"

#include <utility>

#include "app/Log.h"
#include "fs/FileNode.h"

namespace {

// Any run of characters: names read from a disk may hold every character,
// and each found file must match "*".
const wchar_t kAnyRun[] = L"[\\s\\S]*";
// Exactly one character of any kind, newlines included.
const wchar_t kAnyOne[] = L"[\\s\\S]{1}";

std::wstring ReplaceAll(const std::wstring& text, wchar_t from, const std::wstring& to) {
  std::wstring out;
  for (wchar_t c : text) {
    if (c == from) out += to;
    else out.push_back(c);
  }
  return out;
}

// '.' becomes "\x2E", which the expression matches literally; the eight-character buffer fits "\x"
// and two hex digits, which is enough for the ASCII characters escaped here.
std::wstring HexEscape(wchar_t c) {
  wchar_t buf[8];
  std::swprintf(buf, 8, L"\\x%02X", static_cast<unsigned>(c));
  return buf;
}

bool Compile(const std::wstring& text, bool caseSensitive, boost::wregex* out) {
  try {
    // Perl syntax; icase is added for case-insensitive searches.
    boost::wregex::flag_type flags = boost::regex_constants::perl;
    if (!caseSensitive) flags |= boost::regex_constants::icase;
    out->assign(text, flags);
    return true;
  } catch (const std::exception&) {
    LogA(LOG_WARNING, "search pattern does not compile");
    return false;
  }
}

bool WholeMatch(const wchar_t* name, const boost::wregex& pattern) {
  if (pattern.empty()) return false;
  try {
    // regex_match needs the whole name to match, not just a part of it.
    return boost::regex_match(name, pattern);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

// Refuses empty text and characters that cannot appear in a file name on Windows.
bool IsValidSearchName(const std::wstring& text) {
  return !text.empty() && text.find_first_of(L"\\/:\"<>|") == std::wstring::npos;
}

std::wstring NamePatternText(const std::wstring& name) {
  std::wstring text = name;
  // Without a '*' the text is searched as a part of the name: "abc" becomes "*abc*" and "?bc"
  // becomes "?bc*", so a leading '?' keeps the name anchored at its start.
  if (text.find(L'*') == std::wstring::npos) {
    if (text.empty() || text[0] != L'?') text.insert(0, L"*");
    text += L"*";
  }
  // Runs of stars, and stars mixed with question marks, collapse to one star: "a*?b" and "a**b"
  // both become "a*b".
  static const boost::wregex kStarRuns(L"(\\*+\\?+)|(\\?+\\*+)|(\\*+)");
  text = boost::regex_replace(text, kStarRuns, L"*");
  // A trailing '?' widens to '*' when the text has no dot: "ab?" becomes "ab*".
  if (!text.empty() && text.back() == L'?' && text.find(L'.') == std::wstring::npos) text.back() = L'*';
  // Escaping comes before the wildcards are replaced, because the replacement texts hold brackets
  // and braces that must stay active. "a.b" ends as "*a\x2Eb*" and then as any-run, a, \x2E, b,
  // any-run.
  for (wchar_t c : std::wstring(L"[]{}()+|^$-.")) text = ReplaceAll(text, c, HexEscape(c));
  text = ReplaceAll(text, L'*', kAnyRun);
  return ReplaceAll(text, L'?', kAnyOne);
}

bool BuildNamePattern(const std::wstring& text, bool caseSensitive, boost::wregex* out) {
  return Compile(NamePatternText(text), caseSensitive, out);
}

std::wstring MaskPatternText(const std::wstring& extensions) {
  // Extensions are literal text: every character with a meaning in an
  // expression is escaped, "*" stays a wildcard.
  std::wstring list = extensions.empty() ? L"*" : extensions;
  std::wstring escaped;
  for (wchar_t c : list) {
    if (std::wstring(L"\\^$.|?+()[]{}").find(c) != std::wstring::npos) escaped += HexEscape(c);
    else escaped.push_back(c);
  }
  std::wstring joined;
  size_t start = 0;
  while (true) {
    size_t end = escaped.find(L';', start);
    if (!joined.empty()) joined += L"|";
    // Each item separated by ';' becomes "(*item$)": "jpg;png" gives "(*jpg$)|(*png$)", a suffix
    // test once the stars become any-run. An empty item, as in "jpg;", gives "(*$)", which matches
    // every name.
    joined += L"(*" + escaped.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start) + L"$)";
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  return ReplaceAll(joined, L'*', kAnyRun);
}

bool BuildMaskPattern(const std::wstring& extensions, boost::wregex* out) {
  // Extensions always match without regard to case.
  return Compile(MaskPatternText(extensions), false, out);
}

bool SearchCriteria::Compile() {
  bool ok = BuildNamePattern(nameText, caseSensitive != 0, &namePattern);
  // The window is put in order whichever way its ends were entered.
  if (fromTime > toTime) std::swap(fromTime, toTime);
  // Both patterns are built even when the name pattern fails, so ok reflects both.
  ok = BuildMaskPattern(typeMask, &maskPattern) && ok;
  attributeFilter.SetMask(includeEncrypted ? -1 : ATTR_ENCRYPTED);
  return ok;
}

bool MatchesCriteria(const CFileNode* node, const SearchCriteria& c) {
  const IFileProperties* r = node->GetRecord();
  if (!r) return false;
  const uint32_t valid = r->GetValidFields();
  // Encrypted files are left out only when the SEARCH_OTHER part is on and includeEncrypted is
  // clear.
  if ((c.enabledParts & SEARCH_OTHER) && !c.includeEncrypted && c.attributeFilter.Match(r)) return false;
  // The name is tested whatever enabledParts holds; a record without a valid name never matches.
  if (!(valid & VALID_NAME) || !WholeMatch(r->GetName(), c.namePattern)) return false;
  if ((c.enabledParts & SEARCH_TYPE) && !WholeMatch(r->GetName(), c.maskPattern)) return false;
  if (c.enabledParts & SEARCH_DATE) {
    uint64_t t;
    uint32_t bit;
    switch (c.timeKind) {
      case SEARCH_MODIFIED: t = r->GetModificationTime(), bit = VALID_MODIFICATION_TIME; break;
      case SEARCH_CREATED: t = r->GetCreationTime(), bit = VALID_CREATION_TIME; break;
      case SEARCH_ACCESSED: t = r->GetAccessTime(), bit = VALID_ACCESS_TIME; break;
      default: return false;
    }
    // Both ends of the window count as inside; a time the record does not mark as valid fails.
    if (!(valid & bit) || t < c.fromTime || t > c.toTime) return false;
  }
  if (c.enabledParts & SEARCH_SIZE) {
    if (!(valid & VALID_SIZE)) return false;
    const uint64_t size = r->GetSize();
    // The size test is the last one, so its result is the answer; an unknown comparison rejects.
    if (c.sizeComparison == SEARCH_AT_MOST) return size <= c.sizeBound;
    if (c.sizeComparison == SEARCH_AT_LEAST) return size >= c.sizeBound;
    return false;
  }
  return true;
}

size_t CollectMatches(CFileNode* node, CFileNode* treeRoot, const SearchCriteria& criteria,
                      std::vector<CFileNode*>& results, bool autoSelect) {
  size_t added = 0;
  // Pre-order with an explicit stack: trees from crafted disks can be deep.
  std::vector<CFileNode*> pending{node->GetFirstChild()};
  while (!pending.empty()) {
    CFileNode* child = pending.back();
    if (!child) {
      pending.pop_back();
      continue;
    }
    pending.back() = child->GetNextSibling();
    IFileProperties* r = child->GetRecord();
    // Folders never match, but their children are still pushed below and searched.
    if (r && !r->IsDirectory() && MatchesCriteria(child, criteria)) {
      // Only files not already fully checked are selected, and only when treeRoot is a file-system
      // root.
      if (autoSelect && r->GetCheckState() != CHECK_FULL && treeRoot && treeRoot->IsFileSystemRoot()) {
        static_cast<CFileSystemNode*>(treeRoot)->SetCheckState(child, false, 3);
      }
      results.push_back(child);
      ++added;
    }
    // Pushed after the sibling replacement, so each file's descendants come before its next
    // sibling.
    pending.push_back(child->GetFirstChild());
  }
  // The count added by this call; results is appended to, never cleared.
  return added;
}
