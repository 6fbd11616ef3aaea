/*
 * Works in two steps. TypeKeysOfCodes turns the chosen type codes into upper-case extension keys
 * from the file type table, and FilesWithTypeKeys walks the found-file tree collecting the files
 * whose upper-cased extension equals one of those keys.
 */
#include "ui/browser/TypeFileFilter.h"

#include <algorithm>
#include <cwctype>

#include "fs/FileNode.h"
#include "raw/FileTypeTable.h"

namespace {

// These two codes get an extra alias key on top of the table's extension.
constexpr int32_t kCodeHtml = 30;
constexpr int32_t kCodeJpeg = 32;

void AddKey(std::vector<std::wstring>* keys, std::wstring key) {
  // Empty keys and duplicates are skipped, and keys stay in first-seen order.
  if (!key.empty() && std::find(keys->begin(), keys->end(), key) == keys->end()) keys->push_back(std::move(key));
}

std::wstring UpperExtension(const wchar_t* name) {
  std::wstring text(name);
  // The last dot counts: "a.tar.jpg" gives "JPG", and "README" gives "". "name." gives an empty
  // extension, which never matches.
  const size_t dot = text.rfind(L'.');
  if (dot == std::wstring::npos) return {};
  std::wstring extension = text.substr(dot + 1);
  for (wchar_t& c : extension) c = static_cast<wchar_t>(std::towupper(c));
  return extension;
}

}  // namespace

std::vector<std::wstring> TypeKeysOfCodes(const std::vector<int32_t>& codes) {
  const CFileTypeTable& table = GetFileTypeTable();
  std::vector<std::wstring> keys;
  for (int32_t code : codes) {
    // A code the table does not know adds no table key, but may still add its alias below.
    if (const FileTypeInfo* type = table.FindByCode(code)) {
      std::wstring key = type->extension;
      for (wchar_t& c : key) c = static_cast<wchar_t>(std::towupper(c));
      AddKey(&keys, std::move(key));
    }
    if (code == kCodeJpeg) AddKey(&keys, L"JPEG");
    if (code == kCodeHtml) AddKey(&keys, L"HTML");
  }
  return keys;
}

std::vector<CFileNode*> FilesWithTypeKeys(CFileNode* root, const std::vector<std::wstring>& keys) {
  std::vector<CFileNode*> files;
  if (!root || keys.empty()) return files;
  // Pre-order without recursion; children are pushed in reverse so that
  // they come off the stack in sibling order.
  std::vector<CFileNode*> stack;
  std::vector<CFileNode*> children;
  auto pushChildren = [&](CFileNode* node) {
    children.clear();
    // Children are collected forward and pushed backward. For children a, b, c, a is pushed last
    // and comes off first.
    for (CFileNode* child = node->GetFirstChild(); child; child = child->GetNextSibling()) children.push_back(child);
    stack.insert(stack.end(), children.rbegin(), children.rend());
  };
  pushChildren(root);
  while (!stack.empty()) {
    CFileNode* node = stack.back();
    stack.pop_back();
    // A folder, or a node without a record, is only walked through; its own name is never matched.
    if (node->IsFolder() || !node->GetRecord()) {
      pushChildren(node);
    } else {
      const std::wstring extension = UpperExtension(node->GetName());
      // The match is exact, so a key of "JPG" does not match "JPEG" unless both keys are present.
      if (!extension.empty() && std::find(keys.begin(), keys.end(), extension) != keys.end()) files.push_back(node);
    }
  }
  return files;
}
