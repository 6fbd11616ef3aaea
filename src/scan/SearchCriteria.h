// A search over the found-file tree: name mask, type, date range, size
// bound and options, and the walk that collects (and can tick) the files
// that match.
#pragma once

#include <boost/regex.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "scan/FileFilter.h"

class CFileNode;

enum SearchPart : uint32_t { SEARCH_TYPE = 0x1, SEARCH_DATE = 0x2, SEARCH_SIZE = 0x4, SEARCH_OTHER = 0x8 };
enum SearchTimeKind { SEARCH_MODIFIED = 1, SEARCH_CREATED = 2, SEARCH_ACCESSED = 4 };
enum SearchSizeComparison { SEARCH_AT_MOST = 1, SEARCH_AT_LEAST = 2 };

// FILETIME spans of the "in last" date choices.
constexpr uint64_t kFileTimeDay = 864000000000ull;
constexpr uint64_t kFileTimeMonth = 30 * kFileTimeDay;

struct SearchCriteria {
  // The values the search collected.
  std::wstring nameText = L"*";
  int autoSelect = 0;
  CFileNode* location = nullptr;
  uint32_t enabledParts = 0;
  std::wstring typeMask = L"*";  // extensions joined by ";"
  std::wstring title;
  int timeKind = SEARCH_MODIFIED;
  uint64_t fromTime = 0;
  uint64_t toTime = 0;
  int sizeComparison = SEARCH_AT_MOST;
  uint64_t sizeBound = 0;
  int caseSensitive = 0;
  int includeEncrypted = 1;

  // Made by Compile.
  boost::wregex namePattern;
  boost::wregex maskPattern;
  CFileAttributeFilter attributeFilter;

  // Compiles both patterns, puts the dates in order and sets the attribute
  // filter. False when a pattern does not compile (nothing then matches).
  bool Compile();
};

// A name text the search accepts: one or more characters, none of
// \ / : " < > |.
bool IsValidSearchName(const std::wstring& text);

// The whole-name expression of a name with * and ? wildcards.
std::wstring NamePatternText(const std::wstring& text);
bool BuildNamePattern(const std::wstring& text, bool caseSensitive, boost::wregex* out);
// The expression of an extension list (".jpg;.jpeg"; "*" for any name),
// always case-insensitive.
std::wstring MaskPatternText(const std::wstring& extensions);
bool BuildMaskPattern(const std::wstring& extensions, boost::wregex* out);

bool MatchesCriteria(const CFileNode* node, const SearchCriteria& criteria);

// Appends the files below node that match, depth first in sibling order;
// with autoSelect, ticks each match that is not ticked yet through the
// tree's root (so folders and statistics follow). Returns the count added.
size_t CollectMatches(CFileNode* node, CFileNode* treeRoot, const SearchCriteria& criteria,
                      std::vector<CFileNode*>& results, bool autoSelect);
