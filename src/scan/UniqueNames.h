// New folders and files in the target that never replace anything already
// there: a name that is taken gets the first free suffix _000 to _999.
#pragma once

#include <string>

#include "scan/TargetFolder.h"

constexpr int kMaxNameVariants = 1000;

// Creates the folder name in parent, or when that name exists the first
// free of name_000 ... name_999, and opens it into out. An existing folder
// is never reused. False on any other error or when every variant exists.
bool CreateUniqueFolder(const TargetFolder& parent, const std::string& name, TargetFolder* out);

// A new, empty file that receives a recovered file.
struct CreatedFile {
  int fd = -1;       // open for writing; the caller closes it
  std::string path;  // for messages
};

// Creates name as a new file in folder (the target folder when folder is
// null or cannot take it), choosing name_000.ext ... name_999.ext when the
// name exists. Fails, creating nothing, when all of them exist.
bool MakeUniqueFilePath(const TargetFolder* folder, const TargetFolder& target, const std::string& name,
                        CreatedFile* out);
