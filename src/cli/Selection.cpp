/*
 * Turns the recover command's filter options into search criteria, collects the matching files
 * from the tree and ticks those that also pass the size, deleted and raw filters, which the
 * criteria do not carry.
 */
#include "cli/Selection.h"

#include <vector>

#include "app/WideText.h"
#include "cli/TreeReport.h"
#include "fs/FileNode.h"
#include "scan/SearchCriteria.h"

// Splits on commas, semicolons and spaces, skips empty items, adds a missing dot and keeps case,
// so "jpg,,.MOV" gives ".jpg;.MOV".
std::wstring ExtensionList(const std::string& types) {
  std::wstring list;
  std::wstring item;
  auto flush = [&] {
    if (item.empty()) return;
    if (item[0] != L'.') item.insert(0, L".");
    if (!list.empty()) list += L";";
    list += item;
    item.clear();
  };
  for (wchar_t c : Utf8ToWide(types)) {
    if (c == L',' || c == L';' || c == L' ') flush();
    else item.push_back(c);
  }
  flush();
  return list;
}

bool TickSelectedFiles(CFileSystemNode* root, const CliOptions& o, size_t* ticked, std::string* error) {
  SearchCriteria criteria;
  if (!o.nameMask.empty()) criteria.nameText = Utf8ToWide(o.nameMask);
  if (!IsValidSearchName(criteria.nameText)) {
    *error = "--name: a mask may not hold \\ / : \" < > |";
    return false;
  }
  if (!o.types.empty()) {
    criteria.enabledParts |= SEARCH_TYPE;
    criteria.typeMask = ExtensionList(o.types);
    // Separators alone, such as ",", leave the list empty.
    if (criteria.typeMask.empty()) {
      *error = "--type: no extension given";
      return false;
    }
  }
  if (o.since || o.until) {
    criteria.enabledParts |= SEARCH_DATE;
    criteria.timeKind = SEARCH_MODIFIED;
    // A missing bound stays open: no --since starts at 0 and no --until reaches UINT64_MAX; equal
    // bounds are allowed.
    criteria.fromTime = o.since.value_or(0);
    criteria.toTime = o.until.value_or(UINT64_MAX);
    if (criteria.fromTime > criteria.toTime) {
      *error = "--since is after --until";
      return false;
    }
  }
  if (!criteria.Compile()) {
    *error = "a filter could not be made into a pattern";
    return false;
  }

  // Earlier ticks are cleared first so only this selection remains.
  root->SetCheckState(root, false, CHECK_NONE);
  std::vector<CFileNode*> matches;
  CollectMatches(root, nullptr, criteria, matches, false);
  *ticked = 0;
  for (CFileNode* n : matches) {
    const uint64_t size = n->GetRecord()->GetSize();
    // Size bounds are inclusive: with a minimum of 100, a 100-byte file stays.
    if (o.minSize && size < *o.minSize) continue;
    if (o.maxSize && size > *o.maxSize) continue;
    if (o.deletedOnly && !IsDeletedFile(n)) continue;
    if (o.rawOnly && n->GetFileSystemType() != FS_RAW) continue;
    root->SetCheckState(n, false, CHECK_FULL);
    ++*ticked;
  }
  return true;
}
