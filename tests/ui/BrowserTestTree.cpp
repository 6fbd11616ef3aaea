/*
 * Builds found-file trees for the browser tests, either by scanning a device or by hand. NewTree
 * makes the root and one file-system node, AddNode adds records below a parent, and Find walks
 * either kind of tree by name.
 */
#include "BrowserTestTree.h"

#include <vector>

#include "fs/FileNode.h"
#include "fs/FileSystemTypes.h"
#include "storage/IStorageDev.h"
#include "scan/BuildRootFileNode.h"
#include "scan/RootNode.h"

namespace browsertest {

CFileSystemNode* ScanCard(IStorageDev* device) {
  // Uses one FAT16 partition entry that starts at sector 0 and covers every sector of the device.
  const std::vector<PartitionEntry> entries{{FS_FAT16, 0, device->GetSectorCount()}};
  return BuildRootFileNode(device, nullptr, entries, ScanProgress{}, nullptr);
}

CFileNode* Find(CFileNode* from, const std::wstring& path) {
  CFileNode* node = from;
  size_t start = 0;
  // Each pass takes one name up to the next slash. For "A/B", A ends at 1 and start becomes 2.
  // Then B ends at 3 and start becomes 4, past the length, so the loop stops. A missing name
  // leaves null.
  while (node && start <= path.size()) {
    const size_t end = std::min(path.find(L'/', start), path.size());
    const std::wstring name = path.substr(start, end - start);
    CFileNode* child = node->GetFirstChild();
    while (child && name != child->GetName()) child = child->GetNextSibling();
    node = child;
    start = end + 1;
  }
  return node;
}

CFileSystemNode* NewTree(CFileSystemNode** fileSystem) {
  CFileSystemNode* root = CreateRootNode();
  auto record = std::make_unique<CCommonFileProperties>();
  record->SetName(L"CARD");
  record->SetAttributes(ATTR_DIRECTORY);
  auto* fs = new CFileSystemNode(std::move(record));
  fs->SetFileSystemType(FS_FAT16);
  root->AppendChild(fs);
  *fileSystem = fs;
  return root;
}

CFileNode* AddNode(CFileNode* parent, const std::wstring& name, uint64_t size, uint16_t attributes, uint16_t state) {
  auto record = std::make_unique<CCommonFileProperties>();
  record->SetName(name);
  record->SetSize(size);
  record->SetAttributes(attributes);
  record->SetState(state);
  auto* node = new CFileNode(std::move(record));
  parent->AppendChild(node);
  return node;
}

}  // namespace browsertest
