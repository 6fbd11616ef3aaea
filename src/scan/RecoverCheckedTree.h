// Recovering the ticked part of a file-system subtree into the target.
#pragma once

#include <string>
#include <vector>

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

// Removes the temporary files that killed runs left in target first
// (RemoveLeftoverParts), then recovers every ticked file-system node among
// root's children, in order,
// each with RecoverCheckedTree, until a walk is cancelled. Appends the
// folder made for each to folders; returns how many ticked file systems
// could not be started (no folder made).
int RecoverTickedRoots(RecoveryJob& job, CFileNode* root, const std::string& target,
                       std::vector<std::string>* folders);
