// A scan turned into the payload of a saved scan file (ScanFileFormat.h).
#pragma once

#include <cstdint>
#include <vector>

#include "scan/ScanFacts.h"

class CFileSystemNode;

namespace qm {

std::vector<uint8_t> EncodeScan(const ScanFacts& facts, const CFileSystemNode* root);

}  // namespace qm
