// How much of a found file lies on sectors the scan could not read: what a
// save of it will write as zeros, told before anything is read again.
#pragma once

#include <cstdint>

class CFileNode;
class SectorRanges;

namespace qm {

// Bytes of the file's first GetSize() bytes, extent by extent, that fall on
// unreadable sectors (a resident file: its whole size when its record's
// sector is unreadable). 0 for folders and files without extents.
uint64_t UnreadableBytes(const CFileNode* node, const SectorRanges& unreadable);

}  // namespace qm
