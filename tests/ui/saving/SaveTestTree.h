// Small found-file trees for the saving tests: "Root", one file system
// below it, and files with sizes and attributes but no extents (the checks
// never read them).
#pragma once

#include <memory>
#include <string>

#include "fs/FileNode.h"
#include "fs/FileProperties.h"
#include "scan/RootNode.h"

namespace savetest {

inline std::unique_ptr<CCommonFileProperties> Record(const std::wstring& name, uint64_t size, uint16_t attributes) {
  auto r = std::make_unique<CCommonFileProperties>();
  r->SetName(name);
  r->SetSize(size);
  r->SetAttributes(attributes);
  r->SetCheckState(CHECK_FULL);
  return r;
}

struct Tree {
  std::unique_ptr<CFileSystemNode> root{CreateRootNode()};
  CFileSystemNode* volume = nullptr;
  CFileNode* folder = nullptr;

  Tree() {
    volume = new CFileSystemNode(Record(L"CARD", 0, ATTR_DIRECTORY));
    volume->SetFileSystemType(FS_FAT32);
    root->AppendChild(volume);
    folder = new CFileNode(Record(L"DCIM", 0, ATTR_DIRECTORY));
    volume->AppendChild(folder);
  }

  CFileNode* AddFile(const std::wstring& name, uint64_t size, uint16_t attributes = ATTR_ARCHIVE) {
    auto* file = new CFileNode(Record(name, size, attributes));
    folder->AppendChild(file);
    root->RecomputeStatistics();
    return file;
  }
};

}  // namespace savetest
