// The payload of a saved scan file (ScanFileFormat.h) turned back into a
// scan. Nothing is trusted: every count, length and kind is checked against
// what is left, and a payload that fails any test is refused as a whole.
#pragma once

#include <memory>

#include "scan/ScanFacts.h"
#include "storage/ByteSpan.h"

class CFileSystemNode;

namespace qm {

// *facts and *root are set only on success.
bool DecodeScan(ByteSpan payload, ScanFacts* facts, std::unique_ptr<CFileSystemNode>* root);

}  // namespace qm
