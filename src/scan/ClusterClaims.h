// Files of one volume whose extents name the same sectors. Where a file in
// use, or a deleted file written after it, holds sectors a deleted file's
// extents name, that file's bytes there were overwritten; where neither can
// be said to hold them (two files in use, or deleted files written in an
// order the disk does not tell), the two share them.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "scan/FileOutcome.h"

class CFileNode;

namespace qm {

struct ClaimsOnFile {
  std::vector<FilePart> overwritten;  // parts of the file, ascending
  uint64_t overwrittenBytes = 0;
  std::vector<const CFileNode*> sharesWith;
};

class ClusterClaims {
public:
  // The files below top (one volume's tree). Carved files, files kept in
  // their records and compressed files are left out.
  explicit ClusterClaims(const CFileNode* top);

  // What the other files say of file: nothing for most.
  const ClaimsOnFile& Of(const CFileNode* file) const;

private:
  std::unordered_map<const CFileNode*, ClaimsOnFile> claims_;
};

// Deleted itself or inside a deleted folder.
bool IsDeletedNode(const CFileNode* node);

}  // namespace qm
