// Contents of a file stored inside its NTFS file record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CFileNode;
class IStorageDev;

// The largest resident value the writer copies.
constexpr size_t kMaxResidentBytes = 4096;

// Reads the resident contents of node's file into out; false when they
// cannot be read.
bool ReadResidentContents(CFileNode* node, IStorageDev* device, std::vector<uint8_t>* out);
