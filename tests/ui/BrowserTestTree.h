// Found-file trees for the browser's tests: the ui_browser fixture card
// scanned, and small trees made by hand.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CFileNode;
class CFileSystemNode;
class IStorageDev;

namespace browsertest {

// Scans the fixture card (a FAT16 volume at sector 0); null on failure.
CFileSystemNode* ScanCard(IStorageDev* device);
// The node at a "/"-separated path of names below from; null when absent.
CFileNode* Find(CFileNode* from, const std::wstring& path);
// A "Root" with one FAT16 file-system node "CARD" below it.
CFileSystemNode* NewTree(CFileSystemNode** fileSystem);
// Adds a folder or file record under parent.
CFileNode* AddNode(CFileNode* parent, const std::wstring& name, uint64_t size, uint16_t attributes = 0,
                   uint16_t state = 0);

}  // namespace browsertest
