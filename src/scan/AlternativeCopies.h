// Where a deleted FAT32 file may really lie: a deleted entry can lose the
// high half of its first cluster, so carved files of the same type whose
// start agrees in the low 16 bits are shown beside it as "name#2.ext".
#pragma once

#include "fs/RawFileInfo.h"

class CFileNode;
class CSearchedPartitionInfo;

// Adds the copies to the tree of one FAT32 partition. Only deleted files
// whose first cluster fits in 16 bits can have lost a high half, and an
// entry whose expected start holds a carved file of its own type is
// confirmed where it is; other files get no copies. Returns the number of
// copies added.
int AddAlternativeCopies(CFileNode* subtree, const CSearchedPartitionInfo& partition, const CRawFileSet& carved);
