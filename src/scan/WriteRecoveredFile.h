// Writing one found file to the target: contents, then mode and times.
#pragma once

#include <string>

#include "scan/UniqueNames.h"

class CFileNode;
struct RecoveryJob;

// Writes node's file into the new file made for it by MakeUniqueFilePath
// (the descriptor passes to this call, which closes it). Returns 0 done,
// 1 failed, 2 cancelled; what was written stays on disk in every case.
int WriteRecoveredFile(RecoveryJob& job, CFileNode* node, CreatedFile& file);

// The same to exactly path, created or truncated. A symbolic link at path
// is replaced by the file, never followed.
int WriteRecoveredFile(RecoveryJob& job, CFileNode* node, const std::string& path);
