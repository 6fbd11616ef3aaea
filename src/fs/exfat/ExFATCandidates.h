// Candidate exFAT volumes: from a boot region, or placed by the folders the
// sweep found when no boot region survived.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "fs/exfat/ExFATSearchedPartitionInfo.h"
#include "fs/exfat/ExfatBootRegion.h"

namespace qm::exfat {

// The volume whose boot region, as boot reads it, begins at bootSector;
// with backup the region was seen twelve volume sectors later. Null when
// the layout does not hold together (heap, FAT and root outside the
// volume, no clusters).
std::unique_ptr<CExFATSearchedPartitionInfo> MakeCandidateFromBootRegion(uint64_t bootSector,
                                                                        const ExfatBootRegion& boot, bool backup);

// A volume placed by its folders: cluster 2 at heapSector, clusters of
// clusterSectors sectors. Nothing tells where it began, so it is taken to
// span the whole device.
std::unique_ptr<CExFATSearchedPartitionInfo> MakeCandidateFromFolders(uint64_t heapSector, uint32_t clusterSectors,
                                                                     uint64_t deviceSectors);

struct HeapPlacement {
  uint64_t heapSector = 0;
  uint32_t clusterSectors = 0;
  uint32_t votes = 0;
};

// Cluster sizes a placement tries: 512 bytes to 128 KiB.
constexpr uint32_t kPlacementClusterSectors[] = {1, 2, 4, 8, 16, 32, 64, 128, 256};

// Where the cluster heap must begin for folders to lie where entries say:
// every pair of a folder's first cluster c and a sector D where directory
// content begins votes for the heap D - (c - 2) x k of each cluster size
// k. Placements with at least two votes, most votes first, at most
// maxResults. The inputs are cut to bounds that keep this cheap.
std::vector<HeapPlacement> PlaceHeapFromFolders(const std::vector<uint32_t>& folderClusters,
                                                const std::vector<uint64_t>& directoryStarts, size_t maxResults);

}  // namespace qm::exfat
