// The checks on a recovery target before anything is written: a writable
// folder, not on the disk being recovered (unless forced), room for the
// ticked files, and no file of 4 GiB or more for a FAT target.
#pragma once

#include <string>

#include "cli/CliOptions.h"
#include "storage/TargetDisk.h"

class CFileSystemNode;

// The checks that need no scan, made before it: not on the disk being
// recovered (unless force), and an existing folder, or one that can be
// created, that lets us write. False with a one-line reason.
bool CheckTargetFolder(const std::string& target, const std::string& sourcePath, bool force, std::string* error);

// The same for a file the command writes (--json, --save): not a folder,
// its folder (or the nearest that exists) writable and not on the disk
// being scanned (unless force).
bool CheckOutputFile(const std::string& path, const std::string& sourcePath, bool force, std::string* error);

// Every path a command writes, checked before its scan: the target folder
// of "recover", --json and --save.
bool CheckWritePaths(const CliOptions& options, bool recovering, const std::string& sourcePath, std::string* error);

// CheckTargetFolder, then the checks that need the selection. Creates target when it is missing, once every check has passed; nothing
// is created on a target that fails one. False with a one-line reason.
bool CheckTarget(const std::string& target, const std::string& sourcePath, CFileSystemNode* root, bool force,
                 std::string* error);
