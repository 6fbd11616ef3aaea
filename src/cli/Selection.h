// Ticks the files that the filters of "recover" select.
#pragma once

#include <cstddef>
#include <string>

#include "cli/CliOptions.h"

class CFileSystemNode;

// Unticks everything, then ticks every file that passes all the filters
// (every file when there are none) through the search criteria. Returns
// false with a reason when a filter is not usable.
bool TickSelectedFiles(CFileSystemNode* root, const CliOptions& options, size_t* ticked, std::string* error);

// ".jpg;.mov" from "jpg,mov", ".jpg;.mov" or "JPG MOV".
std::wstring ExtensionList(const std::string& types);
