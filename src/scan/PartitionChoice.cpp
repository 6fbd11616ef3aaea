/*
 * Decides which found partitions to rebuild and which FAT volumes count as lost. ChoosePartitions
 * matches ranked candidates against the scanned device. For a non-disk device it keeps at most one
 * candidate. For a disk it keeps every candidate matching each entry's type, start and size within
 * kSizeTolerance. ChooseLostVolumes treats that result as already taken. It then keeps further FAT
 * candidates in ranked order, provided each clashes with no entry and overlaps nothing taken.
 */
#include "scan/PartitionChoice.h"

#include <algorithm>

#include "fs/SearchedPartitionInfo.h"
#include "fs/fat/FATCandidates.h"
#include "storage/IStorageDev.h"

namespace {

// This is an absolute difference without unsigned wrap: 1000 and 1100 differ by 100 ≤ 128, so they
// match.
bool SizeMatches(uint64_t a, uint64_t b) { return (a > b ? a - b : b - a) <= kSizeTolerance; }

bool HasTree(int type) {
  return type == FS_FAT12 || type == FS_FAT16 || type == FS_FAT32 || type == FS_NTFS || type == FS_EXFAT;
}

}  // namespace

std::vector<CSearchedPartitionInfo*> ChoosePartitions(const std::vector<CSearchedPartitionInfo*>& ranked,
                                                      IStorageDev* device, const PartitionEntry* chosen,
                                                      const std::vector<PartitionEntry>& diskEntries) {
  std::vector<CSearchedPartitionInfo*> out;
  if (device->GetDeviceType() != DEVICE_DISK) {
    const uint64_t size = device->GetSectorCount();
    for (CSearchedPartitionInfo* p : ranked) {
      const bool typeMatches = chosen ? p->fileSystemType == chosen->fileSystemType : HasTree(p->fileSystemType);
      if (typeMatches && p->bootSector == 0 && SizeMatches(p->sectorCount, size)) {
        out.push_back(p);
        // The break keeps only the best-ranked match.
        break;
      }
    }
    return out;
  }
  for (const PartitionEntry& entry : diskEntries) {
    for (CSearchedPartitionInfo* p : ranked) {
      if (p->fileSystemType == entry.fileSystemType && p->bootSector == entry.startSector &&
          SizeMatches(p->sectorCount, entry.sectorCount)) {
        out.push_back(p);
      }
    }
  }
  return out;
}

namespace qm {

namespace {

bool Overlaps(uint64_t aStart, uint64_t aCount, uint64_t bStart, uint64_t bCount) {
  // The ranges are half-open, so [0,10) and [10,15) do not overlap.
  return aStart < bStart + bCount && bStart < aStart + aCount;
}

}  // namespace

std::vector<CSearchedPartitionInfo*> ChooseLostVolumes(const std::vector<CSearchedPartitionInfo*>& ranked,
                                                       IStorageDev* device, const PartitionEntry* chosenEntry,
                                                       const std::vector<PartitionEntry>& diskEntries,
                                                       const std::vector<CSearchedPartitionInfo*>& chosen) {
  std::vector<PartitionEntry> entries;
  if (device->GetDeviceType() == DEVICE_DISK) {
    entries = diskEntries;
  } else if (chosenEntry) {
    // A non-disk device with a chosen entry becomes one entry spanning the whole device. Without
    // one, there are no entries, and only overlap with taken volumes can exclude a candidate.
    entries.push_back({chosenEntry->fileSystemType, 0, device->GetSectorCount()});
  }
  // The list starts as a copy of chosen and grows with each lost volume, so a kept volume blocks
  // later overlapping candidates.
  std::vector<CSearchedPartitionInfo*> taken(chosen);
  std::vector<CSearchedPartitionInfo*> lost;
  for (CSearchedPartitionInfo* p : ranked) {
    const auto* fat = dynamic_cast<const CFATSearchedPartitionInfo*>(p);
    if (!fat || p->sectorCount == 0 || std::find(taken.begin(), taken.end(), p) != taken.end()) continue;
    // A boot sector where an entry starts is that entry's file system,
    // rebuilt or not by the rules above.
    const bool primaryBoot =
        fat->evidenceFlags & (FAT_EVIDENCE_FAT12_BOOT | FAT_EVIDENCE_FAT16_BOOT | FAT_EVIDENCE_FAT32_BOOT);
    const bool clash = std::any_of(entries.begin(), entries.end(), [&](const PartitionEntry& e) {
      if (primaryBoot && e.startSector == p->bootSector) return true;
      // Inside a recognised file system, a volume is that one's content.
      return e.fileSystemType != FS_UNKNOWN && Overlaps(e.startSector, e.sectorCount, p->bootSector, p->sectorCount);
    });
    if (clash) continue;
    const bool overlapsTaken = std::any_of(taken.begin(), taken.end(), [&](const CSearchedPartitionInfo* t) {
      return Overlaps(t->bootSector, t->sectorCount, p->bootSector, p->sectorCount);
    });
    if (overlapsTaken) continue;
    taken.push_back(p);
    lost.push_back(p);
  }
  return lost;
}

}  // namespace qm
