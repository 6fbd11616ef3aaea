// A scan turned into the payload of a saved scan file (ScanFileFormat.h),
// and back. Decoding trusts nothing: every count, length and kind is
// checked against what is left, and a payload that fails a test is refused
// as a whole.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "scan/ScanFacts.h"
#include "storage/ByteSpan.h"

class CFileSystemNode;

namespace qm {

std::vector<uint8_t> EncodeScan(const ScanFacts& facts, const CFileSystemNode* root);

// False on any malformed part; *facts and *root are set only on success.
bool DecodeScan(ByteSpan payload, ScanFacts* facts, std::unique_ptr<CFileSystemNode>* root);

}  // namespace qm
