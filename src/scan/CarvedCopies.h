// Carved files that are a deleted file the tree already lists: the
// carver found them where the deleted file begins, in clusters no file in
// use holds. The same bytes are listed and saved once, under the name the
// folder entry gives.
#pragma once

#include <cstdint>

class CFileNode;

namespace qm {

// Removes, in every volume below root, each carved file whose bytes are
// those of a deleted file of the same volume (the same size, on the same
// sectors in the same order), and carved folders left empty by that.
// Returns how many carved files were removed.
uint64_t DropCarvedCopies(CFileNode* root);

}  // namespace qm
