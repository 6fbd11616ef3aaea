/*
 * Builds the found-file tree: each node links to its parent, its first child and its next sibling,
 * and owns its children. File-system root nodes add a location, a type, a label and statistics on
 * the files checked for recovery. Other nodes get their location and type by walking up to the
 * nearest root. SetCheckState changes check states over a subtree and its ancestors and moves the
 * roots' checked counters to match. RecomputeStatistics rebuilds a root's totals from the records
 * below it.
 */
#include "fs/FileNode.h"

#include <deque>
#include <vector>

CFileNode::~CFileNode() {
  // Deleted iteratively: a crafted disk can nest folders deeper than the
  // stack would allow for a recursive delete.
  std::vector<CFileNode*> pending;
  // The nodes to delete are kept in an explicit stack instead of being reached through recursion.
  for (CFileNode* c = firstChild_; c; c = c->nextSibling_) pending.push_back(c);
  firstChild_ = nullptr;
  lastAdded_ = nullptr;
  while (!pending.empty()) {
    CFileNode* n = pending.back();
    pending.pop_back();
    for (CFileNode* c = n->firstChild_; c; c = c->nextSibling_) pending.push_back(c);
    // Each node's child list is cleared before the delete, so its own destructor finds no children
    // and returns at once, leaving its children to this loop.
    n->firstChild_ = nullptr;
    n->lastAdded_ = nullptr;
    delete n;
  }
}

// The walk begins at the parent, so a root's own location comes from its override, not from a root
// above it.
int CFileNode::GetLocation(uint64_t* baseSector, int* sectorsPerUnit) const {
  for (const CFileNode* n = parent_; n; n = n->parent_) {
    if (n->IsFileSystemRoot()) return n->GetLocation(baseSector, sectorsPerUnit);
  }
  *baseSector = 0;
  *sectorsPerUnit = 0;
  return 0;
}

int CFileNode::GetFileSystemType() const {
  for (const CFileNode* n = parent_; n; n = n->parent_) {
    if (n->IsFileSystemRoot()) return n->GetFileSystemType();
  }
  return FS_UNKNOWN;
}

// New children go in front, so the sibling list runs in reverse order of adding.
void CFileNode::AddChild(CFileNode* child) {
  child->parent_ = this;
  child->nextSibling_ = firstChild_;
  firstChild_ = child;
  lastAdded_ = child;
}

void CFileNode::AppendChild(CFileNode* child) {
  child->parent_ = this;
  child->nextSibling_ = nullptr;
  if (!firstChild_) {
    firstChild_ = child;
  } else {
    // lastAdded_ is only a starting point for the search. If it was moved to another parent, or
    // was cleared, the walk starts from the first child; the walk forward always reaches the true
    // end.
    CFileNode* last = lastAdded_;
    if (!last || last->parent_ != this) {
      last = firstChild_;
    }
    while (last->nextSibling_) last = last->nextSibling_;
    last->nextSibling_ = child;
  }
  lastAdded_ = child;
}

void CFileNode::InsertChildAfter(CFileNode* after, CFileNode* child) {
  if (!after || after->parent_ != this) {
    AppendChild(child);
    return;
  }
  child->parent_ = this;
  child->nextSibling_ = after->nextSibling_;
  after->nextSibling_ = child;
  // When inserting after the end of the list, the new child becomes the end, which keeps
  // AppendChild's starting point correct.
  if (lastAdded_ == after) lastAdded_ = child;
}

bool CFileNode::RemoveChild(CFileNode* child) {
  if (!child || child->parent_ != this) return false;
  CFileNode* prev = nullptr;
  for (CFileNode* c = firstChild_; c; prev = c, c = c->nextSibling_) {
    if (c != child) continue;
    if (prev) {
      prev->nextSibling_ = c->nextSibling_;
    } else {
      firstChild_ = c->nextSibling_;
    }
    // The predecessor becomes the new starting point; if the first child was removed this is
    // nullptr, and AppendChild then walks from the first child.
    if (lastAdded_ == child) lastAdded_ = prev;
    child->parent_ = nullptr;
    child->nextSibling_ = nullptr;
    return true;
  }
  return false;
}

int CFileSystemNode::GetLocation(uint64_t* baseSector, int* sectorsPerUnit) const {
  *baseSector = baseSector_;
  *sectorsPerUnit = sectorsPerUnit_;
  return 1;
}

void CFileSystemNode::SetLocation(uint64_t baseSector, int sectorsPerUnit) {
  baseSector_ = baseSector;
  sectorsPerUnit_ = sectorsPerUnit;
}

void CountIntoStatistics(const CFileNode* node, TreeStatistics* s) {
  const IFileProperties* r = node->GetRecord();
  // Folders and nodes without a record add nothing to any counter.
  if (!r || r->IsDirectory()) return;
  bool checked = r->GetCheckState() == CHECK_FULL;
  uint16_t attributes = r->GetAttributes();
  ++s->files;
  s->bytes += r->GetSize();
  if (checked) {
    ++s->checkedFiles;
    s->checkedBytes += r->GetSize();
  }
  if (attributes & ATTR_COMPRESSED) {
    ++s->compressedFiles;
    if (checked) ++s->checkedCompressedFiles;
  }
  if (attributes & ATTR_ENCRYPTED) {
    ++s->encryptedFiles;
    if (checked) ++s->checkedEncryptedFiles;
  }
}

namespace {

template <typename Visit>
void WalkBreadthFirst(CFileNode* start, Visit visit) {
  std::deque<CFileNode*> queue{start};
  while (!queue.empty()) {
    CFileNode* n = queue.front();
    queue.pop_front();
    visit(n);
    for (CFileNode* c = n->GetFirstChild(); c; c = c->GetNextSibling()) queue.push_back(c);
  }
}

// Only file-system roots hold statistics. Checking adds the files in the subtree that were not
// checked yet; for example, 10 files with 4 already checked adds 6. Unchecking subtracts the 4
// that were checked.
void AdjustRootStatistics(CFileNode* node, bool checking, const TreeStatistics& walk) {
  if (!node->IsFileSystemRoot()) return;
  TreeStatistics& s = static_cast<CFileSystemNode*>(node)->MutableStatistics();
  if (checking) {
    s.checkedFiles += walk.files - walk.checkedFiles;
    s.checkedBytes += walk.bytes - walk.checkedBytes;
    s.checkedCompressedFiles += walk.compressedFiles - walk.checkedCompressedFiles;
    s.checkedEncryptedFiles += walk.encryptedFiles - walk.checkedEncryptedFiles;
  } else {
    s.checkedFiles -= walk.checkedFiles;
    s.checkedBytes -= walk.checkedBytes;
    s.checkedCompressedFiles -= walk.checkedCompressedFiles;
    s.checkedEncryptedFiles -= walk.checkedEncryptedFiles;
  }
}

}  // namespace

void CFileSystemNode::SetCheckState(CFileNode* node, bool singleNode, int state) {
  if (!node || !node->GetRecord()) return;
  // The direction follows an explicit state, so the counters always move
  // the way the records do; a toggle derives it from the current state.
  bool checking;
  uint8_t newState;
  // State 2 always checks and state 0 always unchecks; any other value is treated as a toggle.
  if (state == CHECK_NONE || state == CHECK_FULL) {
    checking = state == CHECK_FULL;
    newState = static_cast<uint8_t>(state);
  } else {
    // For a toggle, a node in the none or partial state becomes fully checked, and a fully checked
    // node becomes unchecked.
    checking = node->GetRecord()->GetCheckState() != CHECK_FULL;
    newState = checking ? CHECK_FULL : CHECK_NONE;
  }
  // With singleNode set, no statistics and no ancestor states change.
  if (singleNode) {
    node->GetRecord()->SetCheckState(newState);
    return;
  }
  TreeStatistics walk;
  std::vector<CFileSystemNode*> innerRoots;
  WalkBreadthFirst(node, [&](CFileNode* n) {
    if (n != node && n->IsFileSystemRoot()) innerRoots.push_back(static_cast<CFileSystemNode*>(n));
    if (!n->GetRecord()) return;
    // Counting happens before the state is set, so the walk's checked counters hold the values
    // from before the change, which AdjustRootStatistics needs to compute the difference.
    CountIntoStatistics(n, &walk);
    n->GetRecord()->SetCheckState(newState);
  });
  AdjustRootStatistics(node, checking, walk);
  // File-system roots below the node had their whole subtree set as well.
  for (CFileSystemNode* r : innerRoots) {
    TreeStatistics& s = r->MutableStatistics();
    s.checkedFiles = checking ? s.files : 0;
    s.checkedBytes = checking ? s.bytes : 0;
    s.checkedCompressedFiles = checking ? s.compressedFiles : 0;
    s.checkedEncryptedFiles = checking ? s.encryptedFiles : 0;
  }
  // Each ancestor's state comes from its direct children: all full gives full; no full and no
  // partial gives none; any other mix gives partial. For example, children in the full and none
  // states give partial. A child without a record counts as none.
  for (CFileNode* a = node->GetParent(); a; a = a->GetParent()) {
    bool anyChecked = false, anyPartial = false, allChecked = true;
    for (CFileNode* c = a->GetFirstChild(); c; c = c->GetNextSibling()) {
      uint8_t cs = c->GetRecord() ? c->GetRecord()->GetCheckState() : uint8_t{CHECK_NONE};
      if (cs == CHECK_FULL) anyChecked = true;
      else allChecked = false;
      if (cs == CHECK_PARTIAL) anyPartial = true;
    }
    uint8_t s = CHECK_PARTIAL;
    if (!anyChecked && !anyPartial) s = CHECK_NONE;
    else if (allChecked) s = CHECK_FULL;
    if (a->GetRecord()) a->GetRecord()->SetCheckState(s);
    // Every root among the ancestors receives the same difference as the node itself.
    AdjustRootStatistics(a, checking, walk);
  }
}

// Returns 0 without doing anything when there is no node or the node has no record, and 1
// otherwise.
int CFileSystemNode::SetNodeMark(CFileNode* node, uint8_t value) {
  if (!node || !node->GetRecord()) return 0;
  node->GetRecord()->SetMark(value);
  return 1;
}

void CFileSystemNode::RecomputeStatistics() {
  TreeStatistics total;
  // The walk includes the files under nested file-system roots in this root's totals.
  WalkBreadthFirst(this, [&](CFileNode* n) { CountIntoStatistics(n, &total); });
  statistics_ = total;
}
