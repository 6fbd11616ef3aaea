// Drops empty files from a tree.
#pragma once

class CFileNode;

// Removes and deletes every file of size 0 that has a parent, in node's
// sibling chain and below; folders stay, even when they end up empty. The
// statistics are not recomputed.
void PruneZeroSizeFiles(CFileNode* node);
