// Visits the files (not the folders) of one volume's tree, depth first.
// File-system roots below it (the carved files of the volume hang there as
// a volume of their own) are not entered.
#pragma once

#include <vector>

#include "fs/FileNode.h"

namespace qm {

template <typename Visit>
void ForEachFileOfVolume(const CFileNode* volume, Visit&& visit) {
  std::vector<CFileNode*> pending{volume->GetFirstChild()};
  while (!pending.empty()) {
    CFileNode* n = pending.back();
    if (!n) {
      pending.pop_back();
      continue;
    }
    pending.back() = n->GetNextSibling();
    IFileProperties* r = n->GetRecord();
    if (!r) continue;
    if (r->IsDirectory()) {
      if (!n->IsFileSystemRoot()) pending.push_back(n->GetFirstChild());
      continue;
    }
    visit(n, r);
  }
}

}  // namespace qm
