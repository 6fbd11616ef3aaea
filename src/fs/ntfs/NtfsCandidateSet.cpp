/*
 * Keeps candidate volumes in a map keyed by first sector and sectors per cluster. AddFlags and
 * AddFlagsUnsized merge new evidence into an existing candidate or create one. RemoveFlags drops a
 * candidate once its last flag is cleared, destroying the object, so pointers handed out earlier
 * for it become invalid.
 */
#include "fs/ntfs/NtfsCandidateSet.h"

namespace {
constexpr uint64_t kMinimumSectors = 8;
}

CSearchedNTFSPartitionInfo* NtfsCandidateSet::Find(uint64_t start, uint32_t spc) const {
  auto it = candidates_.find(Key{start, spc});
  return it == candidates_.end() ? nullptr : it->second.get();
}

std::unique_ptr<CSearchedNTFSPartitionInfo> NtfsCandidateSet::Make(uint64_t start, uint32_t spc, uint64_t sectorCount,
                                                                   uint32_t flags) {
  if (spc == 0 || spc > 128) return nullptr;
  // Rounds down to whole clusters, so 1003 sectors at 8 per cluster give 1000; a count of 0 marks
  // an unsized candidate and skips the minimum.
  uint64_t whole = sectorCount / spc * spc;
  if (sectorCount != 0 && whole < kMinimumSectors) return nullptr;
  auto c = std::make_unique<CSearchedNTFSPartitionInfo>();
  c->fileSystemType = FS_NTFS;
  c->sectorsPerCluster = static_cast<uint8_t>(spc);
  c->unitBaseSector = start;
  c->sectorCount = whole;
  c->clusterCount = whole / spc;
  c->evidenceFlags = flags;
  return c;
}

CSearchedNTFSPartitionInfo* NtfsCandidateSet::Add(std::unique_ptr<CSearchedNTFSPartitionInfo> c) {
  if (!c) return nullptr;
  Key key{c->unitBaseSector, c->sectorsPerCluster};
  // A null placeholder goes in first, so an existing entry keeps its object and c is destroyed on
  // return.
  auto [it, inserted] = candidates_.try_emplace(key, nullptr);
  if (inserted) it->second = std::move(c);
  return it->second.get();
}

uint64_t NtfsCandidateSet::SectorsToEnd(uint64_t start, uint32_t spc) const {
  if (spc == 0 || start >= deviceSectors_) return 0;
  // Example: 1000 device sectors, start 100 and 8 per cluster give 900, rounded down to 896.
  return (deviceSectors_ - start) / spc * spc;
}

CSearchedNTFSPartitionInfo* NtfsCandidateSet::AddFlags(uint64_t start, uint32_t spc, uint32_t flags) {
  // An existing candidate takes the flags whatever room remains to the device's end.
  if (CSearchedNTFSPartitionInfo* c = Find(start, spc)) {
    c->evidenceFlags |= flags;
    return c;
  }
  uint64_t sectors = SectorsToEnd(start, spc);
  if (sectors < kMinimumSectors) return nullptr;
  return Add(Make(start, spc, sectors, flags));
}

CSearchedNTFSPartitionInfo* NtfsCandidateSet::AddFlagsUnsized(uint64_t start, uint32_t spc, uint32_t flags) {
  if (CSearchedNTFSPartitionInfo* c = Find(start, spc)) {
    c->evidenceFlags |= flags;
    return c;
  }
  if (SectorsToEnd(start, spc) < kMinimumSectors) return nullptr;
  return Add(Make(start, spc, 0, flags));
}

void NtfsCandidateSet::RemoveFlags(uint64_t start, uint32_t spc, uint32_t flags) {
  auto it = candidates_.find(Key{start, spc});
  if (it == candidates_.end()) return;
  it->second->evidenceFlags &= ~flags;
  if (it->second->evidenceFlags == 0) candidates_.erase(it);
}
