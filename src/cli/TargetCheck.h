// The checks on a recovery target before anything is written: a writable
// folder, not on the disk being recovered (unless forced), room for the
// ticked files, and no file of 4 GiB or more for a FAT target.
#pragma once

#include <string>

#include "storage/TargetDisk.h"

class CFileSystemNode;

// Creates target when it is missing, once every check has passed; nothing
// is created on a target that fails one. False with a one-line reason.
bool CheckTarget(const std::string& target, const std::string& sourcePath, CFileSystemNode* root, bool force,
                 std::string* error);
