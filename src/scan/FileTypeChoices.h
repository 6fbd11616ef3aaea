// The file types a search can be narrowed to: type name -> extensions
// joined by ";", in the ordinal order of the names, from the shared MIME
// database (its glob patterns and the English comment of each type).
#pragma once

#include <map>
#include <string>

using FileTypeChoiceMap = std::map<std::wstring, std::wstring>;

// The two leading entries match every name; their keys carry a prefix that
// sorts them first and that lists drop (the first three characters).
constexpr size_t kFileTypeChoicePrefix = 3;

// Built from the MIME database at mimeDir (for example /usr/share/mime).
FileTypeChoiceMap BuildFileTypeChoices(const std::string& mimeDir);

// The process-wide map from /usr/share/mime, built on first use.
const FileTypeChoiceMap& FileTypeChoices();
