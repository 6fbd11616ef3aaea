// Recovering the ticked part of a file-system subtree into the target.
#pragma once

#include <string>

class CFileNode;
struct RecoveryJob;

// Creates a folder named after the file-system node under target (with a
// _000 ... suffix when the name exists) and writes every ticked folder and
// file below it, in tree order, on a worker thread while the calling thread
// runs the pump function. Returns 1 when the folder was made and the tree
// walked (job.status is 2 when the walk was cancelled, job.createdFolder the
// folder's path), 0 when target is not a folder, the node is unticked, or
// nothing could be started. Names from the disk never leave the target.
int RecoverCheckedTree(RecoveryJob& job, CFileNode* fileSystemNode, const std::string& target);
