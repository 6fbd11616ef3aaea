#include "scan/PruneZeroSizeFiles.h"

#include <vector>

#include "fs/FileNode.h"

void PruneZeroSizeFiles(CFileNode* node) {
  // Sibling chains still to walk; explicit so deep trees cannot exhaust
  // the stack.
  std::vector<CFileNode*> chains{node};
  while (!chains.empty()) {
    CFileNode* n = chains.back();
    chains.pop_back();
    while (n) {
      CFileNode* next = n->GetNextSibling();
      IFileProperties* r = n->GetRecord();
      if (r && r->IsDirectory()) {
        if (n->GetFirstChild()) chains.push_back(n->GetFirstChild());
      } else if (r && r->GetSize() == 0 && n->GetParent()) {
        n->GetParent()->RemoveChild(n);
        delete n;
      }
      n = next;
    }
  }
}
