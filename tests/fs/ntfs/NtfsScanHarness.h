// Runs the NTFS engine over a device block by block, as the combined scan
// does: blocks of 6,144 sectors through the read-ahead ring, or blocks of
// any other size straight from the device.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "fs/ScanStatistics.h"
#include "fs/ntfs/NTFSSearchController.h"
#include "storage/StorageDevCache.h"

namespace ntfstest {

constexpr uint64_t kScanBlock = 6144;

inline void RunSweep(CNTFSSearchController& engine, IStorageDev* device, uint64_t blockSectors = kScanBlock,
                     ScanStatistics* statistics = nullptr) {
  ScanStatistics local;
  if (!statistics) statistics = &local;
  auto sweep = [&](IStorageDev* source, StorageDevCache* cache) {
    engine.SetDevice(source);
    engine.SetBlockSectors(static_cast<int>(blockSectors));
    engine.BeginSearch();
    const uint64_t total = source->GetSectorCount();
    for (uint64_t first = 0; first < total; first += blockSectors) {
      if (cache && !cache->WaitForBlock()) break;
      for (ScanCounter c : kPerBlockCounters) statistics->counters[c] = 0;
      engine.SearchBlock(first, std::min(blockSectors, total - first), statistics);
      if (cache) cache->ReleaseBlock();
    }
    engine.EndSearch();
  };
  if (blockSectors == kScanBlock) {
    StorageDevCache cache(device);
    sweep(&cache, &cache);
  } else {
    sweep(device, nullptr);
  }
}

// The engine's partitions, handed over.
inline std::vector<std::unique_ptr<CSearchedNTFSPartitionInfo>> Collect(CNTFSSearchController& engine) {
  std::vector<CSearchedPartitionInfo*> raw;
  engine.CollectPartitions(raw);
  std::vector<std::unique_ptr<CSearchedNTFSPartitionInfo>> out;
  for (CSearchedPartitionInfo* p : raw) out.emplace_back(static_cast<CSearchedNTFSPartitionInfo*>(p));
  return out;
}

inline const CSearchedNTFSPartitionInfo* FindPartition(
    const std::vector<std::unique_ptr<CSearchedNTFSPartitionInfo>>& list, uint64_t start, uint32_t spc) {
  for (const auto& p : list) {
    if (p->unitBaseSector == start && p->sectorsPerCluster == spc) return p.get();
  }
  return nullptr;
}

}  // namespace ntfstest
