// The files the type tree lists: every file of the found-file tree whose
// extension is one of the keys of the chosen types.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CFileNode;

// The upper-case extension keys of the type codes: the table's extension
// (codes from 85 on from its second list), plus "JPEG" for JPEG (32) and
// "HTML" for HTML (30).
std::vector<std::wstring> TypeKeysOfCodes(const std::vector<int32_t>& codes);
// Files (not folders) below root, depth first in sibling order, whose
// upper-cased name has a last "." followed by exactly one of the keys.
std::vector<CFileNode*> FilesWithTypeKeys(CFileNode* root, const std::vector<std::wstring>& keys);
