// What a scan can already tell of a file's bytes before any is saved: parts
// on sectors it could not read, extents that end before its size, bytes
// another file holds. Such files are marked damaged in the tree, so that
// every front end lists them so.
#pragma once

#include <cstdint>

class CFileNode;
class SectorRanges;

namespace qm {

// Bytes of its size that the file's extents do not reach (0 for a file
// kept in its record or without extents).
uint64_t MissingBytes(const CFileNode* file);

// Marks every file below root (all its volumes) that the scan knows to be
// incomplete with STATE_DAMAGED. Returns how many were marked.
uint64_t MarkKnownDamage(CFileNode* root, const SectorRanges& unreadable);

}  // namespace qm
