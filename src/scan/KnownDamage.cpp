/*
 * Finds the files a scan already shows to be incomplete and flags them damaged in the tree.
 * Volumes are gathered by a walk through folders, and cluster claims are computed once per volume.
 * Each file not yet flagged is then tested for overwritten or shared clusters, for extents shorter
 * than its size and for bytes on unreadable sectors.
 */
#include "scan/KnownDamage.h"

#include <algorithm>
#include <vector>

#include "fs/FileNode.h"
#include "raw/RAWFileProperties.h"
#include "scan/ClusterClaims.h"
#include "scan/UnreadableBytes.h"
#include "scan/VolumeFiles.h"

namespace qm {

namespace {

// Bytes per sector, used to turn the node's sectors per unit into bytes per unit.
constexpr uint64_t kSectorBytes = 512;

// The volumes below root: each file-system root, and those inside them
// (the carved files of a volume).
std::vector<CFileNode*> Volumes(CFileNode* root) {
  std::vector<CFileNode*> out;
  std::vector<CFileNode*> pending{root};
  while (!pending.empty()) {
    CFileNode* n = pending.back();
    pending.pop_back();
    // The root itself is left out even when it is a file-system root; the walk goes through every
    // folder, including those inside volumes.
    if (n != root && n->IsFileSystemRoot()) out.push_back(n);
    for (CFileNode* c = n->GetFirstChild(); c; c = c->GetNextSibling()) {
      if (c->IsFolder()) pending.push_back(c);
    }
  }
  return out;
}

}  // namespace

uint64_t MissingBytes(const CFileNode* file) {
  const IFileProperties* r = file->GetRecord();
  const IDataRunList* runs = r ? r->GetDataRunList() : nullptr;
  uint64_t base = 0;
  int perUnit = 0;
  // A file whose location or unit size is unknown counts as missing nothing.
  if (!runs || runs->IsResident() || !file->GetLocation(&base, &perUnit) || perUnit <= 0) return 0;
  const uint64_t unitBytes = static_cast<uint64_t>(perUnit) * kSectorBytes;
  uint64_t covered = 0;
  for (const DataRun& run : runs->Runs()) {
    if (covered >= r->GetSize()) break;
    // Each run is capped at one unit past the size's unit count: with a size of 5000 and 4096-byte
    // units, a run adds at most 2 units. One very large run count therefore cannot push covered
    // far beyond the size.
    covered += std::min(run.count, r->GetSize() / unitBytes + 1) * unitBytes;
  }
  return covered >= r->GetSize() ? 0 : r->GetSize() - covered;
}

uint64_t MarkKnownDamage(CFileNode* root, const SectorRanges& unreadable) {
  uint64_t marked = 0;
  for (CFileNode* volume : Volumes(root)) {
    const ClusterClaims claims(volume);
    ForEachFileOfVolume(volume, [&](CFileNode* n, IFileProperties* r) {
      // Files already flagged are skipped, so the return value counts only new marks.
      if (r->GetState() & STATE_DAMAGED) return;
      const ClaimsOnFile& on = claims.Of(n);
      const bool damaged = on.overwrittenBytes > 0 || !on.sharesWith.empty() || MissingBytes(n) > 0 ||
                           UnreadableBytes(n, unreadable) > 0;
      if (!damaged) return;
      const uint16_t state = static_cast<uint16_t>(r->GetState() | STATE_DAMAGED);
      // Only these two record kinds can take the new state; any other record stays unmarked and is
      // not counted.
      if (auto* common = dynamic_cast<CCommonFileProperties*>(r)) {
        common->SetState(state);
      } else if (auto* carved = dynamic_cast<CRAWFileProperties*>(r)) {
        carved->SetState(state);
      } else {
        return;
      }
      ++marked;
    });
  }
  return marked;
}

}  // namespace qm
