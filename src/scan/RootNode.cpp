/*
 * Builds a top folder node whose record is named from string table entry kRootText; the caller
 * gets the new node.
 */
#include "scan/RootNode.h"

#include <memory>

#include "app/StringTable.h"
#include "fs/FileNode.h"

namespace {
constexpr int kRootText = 209;
}

CFileSystemNode* CreateRootNode() {
  auto record = std::make_unique<CMyFileProperties>();
  record->SetName(LoadText(kRootText));
  record->SetAttributes(ATTR_DIRECTORY);
  return new CFileSystemNode(std::move(record));
}
