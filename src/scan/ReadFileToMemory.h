// A whole found file read into memory, for previews.
#pragma once

#include <cstdint>
#include <vector>

class CFileNode;
struct RecoveryJob;

// Reads node's file (GetSize bytes) into out. False for a folder, a node
// without location or extents, a compressed file on clusters above 4 KiB,
// a size that cannot be held in memory, or a failed or cancelled copy.
// Unreadable sectors read as zeros; job.unreadable tells where.
bool ReadFileToMemory(RecoveryJob& job, CFileNode* node, std::vector<uint8_t>* out);
