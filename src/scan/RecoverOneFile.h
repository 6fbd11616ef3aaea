// Recovering a single file to a path the user chose.
#pragma once

#include <string>

class CFileNode;
struct FileOutcome;
class IFileRecoverCallback;
class IStorageDev;

// Writes node's file to exactly path on a worker thread while the calling
// thread runs the pump function. Returns 1 when the file was written, 0
// otherwise (failed, cancelled, or no worker could be started); outcome,
// when given, says how the file ended. A file that is not whole never
// stands at path: what was there before stays until the new file is.
int RecoverOneFile(IFileRecoverCallback* callback, IStorageDev* device, CFileNode* node, const std::string& path,
                   FileOutcome* outcome = nullptr);
