// Writing one found file to the target: contents, then mode and times.
//
// The bytes go into a hidden temporary file in the folder the file will
// stay in; only a whole file gets its final name. A failed write (a full
// target, an I/O error) or a cancel removes the temporary file, so what
// stands under a final name is always a finished file.
#pragma once

#include <string>

class CFileNode;
class TargetFolder;
struct FileOutcome;
struct RecoveryJob;

// Writes node's file into folder (the target folder when folder is null or
// cannot take it) under name, or the first free of name_000 ... name_999
// when that is taken; nothing is ever replaced. outcome says how it ended.
// Returns 0 done (complete or damaged), 1 failed, 2 cancelled.
int WriteRecoveredFile(RecoveryJob& job, CFileNode* node, const TargetFolder* folder, const TargetFolder& target,
                       const std::string& name, FileOutcome* outcome);

// The same to exactly path, replacing what is there (a symbolic link at
// path is replaced, never followed) once the file is whole.
int WriteRecoveredFile(RecoveryJob& job, CFileNode* node, const std::string& path, FileOutcome* outcome);
