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

// A file being written under a hidden name of its own in the folder it will
// stay in, so that no file stands under a final name before it is whole.
struct TemporaryFile {
  int fd = -1;       // open for writing; the caller closes it
  std::string name;  // in its folder: ".quillmark-PID-N.part"
};

// Creates a new temporary file in folder, never taking an existing name.
// False (with errno) when none could be made.
bool CreateTemporaryFile(const TargetFolder& folder, TemporaryFile* out);

// Gives the temporary file temp of folder its final name: name, or when
// that is taken the first free of name_000.ext ... name_999.ext. Never
// replaces a file. *path is the final path. False (with errno; EEXIST when
// every variant is taken) when it keeps its temporary name.
bool RenameToUniqueName(const TargetFolder& folder, const std::string& temp, const std::string& name,
                        std::string* path);
