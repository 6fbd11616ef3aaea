/*
 * For each volume root that is not raw, its deleted files are indexed by the first sector of their
 * bytes. Every raw subtree directly under that volume is then walked, and each carved file that
 * starts where a deleted file starts, has the same size and covers the same sectors is deleted.
 * Sector lists come from each file's extents, cut at its size and joined where contiguous, and are
 * compared whole.
 */
#include "scan/CarvedCopies.h"

#include <map>
#include <utility>
#include <vector>

#include "fs/FileNode.h"
#include "scan/ClusterClaims.h"
#include "scan/VolumeFiles.h"

namespace qm {

namespace {

constexpr uint64_t kSectorBytes = 512;

using SectorRuns = std::vector<std::pair<uint64_t, uint64_t>>;  // first sector, count

// The sectors of the file's bytes, in order, joined where they continue;
// empty when they cannot be told (no extents, a sparse run, a resident or
// compressed file).
SectorRuns SectorsOf(const CFileNode* file) {
  const IFileProperties* r = file->GetRecord();
  const IDataRunList* runs = r ? r->GetDataRunList() : nullptr;
  uint64_t base = 0;
  int perUnit = 0;
  if (!runs || runs->IsResident() || (r->GetAttributes() & ATTR_COMPRESSED) ||
      !file->GetLocation(&base, &perUnit) || perUnit <= 0)
    return {};
  const uint64_t unit = static_cast<uint64_t>(perUnit);
  // Example: a size of 5000 gives 10 sectors. With base 1000, 8 sectors per unit and runs at units
  // 3 and 4, the result is the single run (1024, 10), with the second run cut to 2 sectors.
  uint64_t left = (r->GetSize() + kSectorBytes - 1) / kSectorBytes;
  SectorRuns out;
  for (const DataRun& run : runs->Runs()) {
    if (left == 0) break;
    // A sparse run, or a start whose sector would overflow, makes the whole list unknown.
    if (run.start == kSparseRunStart || run.start > (UINT64_MAX - base) / unit) return {};
    const uint64_t count = std::min(std::min(run.count, UINT64_MAX / unit) * unit, left);
    const uint64_t first = base + run.start * unit;
    if (!out.empty() && out.back().first + out.back().second == first) {
      out.back().second += count;
    } else {
      out.emplace_back(first, count);
    }
    left -= count;
  }
  // Extents that end before the file's size leave sectors unknown, so the list is empty.
  return left == 0 ? out : SectorRuns{};
}

// The deleted files of one volume (not its carved files), by first sector.
std::multimap<uint64_t, const CFileNode*> DeletedFilesByStart(const CFileNode* volume) {
  std::multimap<uint64_t, const CFileNode*> out;
  ForEachFileOfVolume(volume, [&](const CFileNode* n, const IFileProperties*) {
    if (!IsDeletedNode(n)) return;
    const SectorRuns sectors = SectorsOf(n);
    // Files whose sectors cannot be told are left out, so no carved file can match them.
    if (!sectors.empty()) out.emplace(sectors.front().first, n);
  });
  return out;
}

bool SameBytes(const CFileNode* carved, const CFileNode* listed) {
  return carved->GetRecord()->GetSize() == listed->GetRecord()->GetSize() && SectorsOf(carved) == SectorsOf(listed);
}

// Removes the copies below folder (a carved volume or one of its folders)
// and the folders they leave empty; returns the count.
uint64_t DropIn(CFileNode* folder, const std::multimap<uint64_t, const CFileNode*>& deleted) {
  uint64_t dropped = 0;
  for (CFileNode* n = folder->GetFirstChild(); n;) {
    CFileNode* next = n->GetNextSibling();
    if (n->IsFolder()) {
      const uint64_t inside = DropIn(n, deleted);
      dropped += inside;
      // A folder is removed only when something in it was dropped and it is now empty; a folder
      // that was empty from the start stays.
      if (inside > 0 && !n->GetFirstChild()) {
        folder->RemoveChild(n);
        delete n;
      }
    } else {
      const SectorRuns sectors = SectorsOf(n);
      if (!sectors.empty()) {
        const auto range = deleted.equal_range(sectors.front().first);
        for (auto it = range.first; it != range.second; ++it) {
          if (!SameBytes(n, it->second)) continue;
          folder->RemoveChild(n);
          delete n;
          ++dropped;
          // Stops at the first match, since n has been deleted.
          break;
        }
      }
    }
    n = next;
  }
  return dropped;
}

}  // namespace

uint64_t DropCarvedCopies(CFileNode* root) {
  uint64_t dropped = 0;
  for (CFileNode* volume = root->GetFirstChild(); volume; volume = volume->GetNextSibling()) {
    if (!volume->IsFileSystemRoot() || volume->GetFileSystemType() == FS_RAW) continue;
    std::multimap<uint64_t, const CFileNode*> deleted;
    bool built = false;
    for (CFileNode* c = volume->GetFirstChild(); c;) {
      CFileNode* next = c->GetNextSibling();
      if (c->IsFileSystemRoot() && c->GetFileSystemType() == FS_RAW) {
        // The index is built once per volume, and only when the volume has a raw subtree.
        if (!built) {
          deleted = DeletedFilesByStart(volume);
          built = true;
        }
        const uint64_t inside = deleted.empty() ? 0 : DropIn(c, deleted);
        dropped += inside;
        if (inside > 0 && !c->GetFirstChild()) {
          volume->RemoveChild(c);
          delete c;
        }
      }
      c = next;
    }
  }
  return dropped;
}

}  // namespace qm
