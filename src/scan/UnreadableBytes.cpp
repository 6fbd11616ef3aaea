/*
 * Counts a file's bytes on unreadable sectors by mapping each extent to disk sectors from the
 * node's base sector and sectors per unit, trimming the last extent to the file's size.
 */
#include "scan/UnreadableBytes.h"

#include <algorithm>

#include "fs/FileNode.h"
#include "storage/SectorRanges.h"

namespace qm {

namespace {

constexpr uint64_t kSectorBytes = 512;

}  // namespace

uint64_t UnreadableBytes(const CFileNode* node, const SectorRanges& unreadable) {
  const IFileProperties* record = node ? node->GetRecord() : nullptr;
  const IDataRunList* runs = record ? record->GetDataRunList() : nullptr;
  if (!runs || record->IsDirectory() || unreadable.Empty() || record->GetSize() == 0) return 0;
  const uint64_t size = record->GetSize();
  if (runs->IsResident()) {
    const DataRun& run = runs->Runs().front();
    // A resident file lives in its record, so only the record's one sector is checked.
    return unreadable.CountIn(run.start, 1) ? size : 0;
  }
  uint64_t base = 0;
  int perUnit = 0;
  if (!node->GetLocation(&base, &perUnit) || perUnit <= 0) return 0;
  const uint64_t unitSectors = static_cast<uint64_t>(perUnit);
  uint64_t left = size;
  uint64_t lost = 0;
  for (const DataRun& run : runs->Runs()) {
    if (left == 0) break;
    // Runs from the disk: a count that would overflow is cut, not trusted.
    const uint64_t sectors = std::min(run.count, UINT64_MAX / unitSectors) * unitSectors;
    const uint64_t usedSectors = std::min(sectors, (left + kSectorBytes - 1) / kSectorBytes);
    // Sparse runs hold no sectors to read, yet still use up the remaining size.
    if (run.start != kSparseRunStart && run.start <= (UINT64_MAX - base) / unitSectors) {
      const uint64_t first = base + run.start * unitSectors;
      const uint64_t bad = unreadable.CountIn(first, usedSectors);
      if (bad > 0) {
        // A file's last sector is only partly its own.
        const uint64_t tail = left < usedSectors * kSectorBytes && unreadable.Contains(first + usedSectors - 1)
                                  ? usedSectors * kSectorBytes - left
                                  : 0;
        // Example: size 1000 in one 8-sector unit uses 2 sectors; if only the second is
        // unreadable, tail is 1024 - 1000 = 24 and 488 bytes are lost.
        lost += bad * kSectorBytes - tail;
      }
    }
    left -= std::min(left, usedSectors * kSectorBytes);
  }
  return std::min(lost, size);
}

}  // namespace qm
