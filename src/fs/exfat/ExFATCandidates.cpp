/*
 * Builds exFAT volume candidates either from a boot region or from folder evidence alone, and
 * votes on where the cluster heap begins when no boot region survived. Boot-region candidates
 * multiply every offset by the sector scale and are rejected when the layout does not fit. Folder
 * candidates run from the heap to the end of the device. The placements PlaceHeapFromFolders
 * returns carry a heap sector and a cluster size, as MakeCandidateFromFolders takes them.
 */
#include "fs/exfat/ExFATCandidates.h"

#include <algorithm>

namespace qm::exfat {

namespace {

// These caps bound the votes: at most 256 folders times 4096 starts for each of the nine cluster
// sizes.
constexpr size_t kMaxPlacementFolders = 256;
constexpr size_t kMaxPlacementStarts = 4096;
// The largest cluster number the FAT can hold.
constexpr uint64_t kMaxClusters = 0xFFFFFFF5ull;

}  // namespace

std::unique_ptr<CExFATSearchedPartitionInfo> MakeCandidateFromBootRegion(uint64_t bootSector,
                                                                        const ExfatBootRegion& boot, bool backup) {
  const uint64_t scale = boot.SectorScale();
  const uint64_t clusterSectors = boot.ClusterSectors();
  // A zero here would divide by zero below or describe an empty volume.
  if (scale == 0 || clusterSectors == 0 || boot.clusterCount == 0) return nullptr;
  // Guards the multiplication on the next line against wrapping.
  if (boot.volumeLength > UINT64_MAX / scale) return nullptr;
  const uint64_t sectors = boot.volumeLength * scale;
  const uint64_t heap = uint64_t{boot.heapOffset} * scale;
  const uint64_t fat = uint64_t{boot.fatOffset} * scale;
  const uint64_t fatSectors = uint64_t{boot.fatLength} * scale;
  // The FAT lies after the boot regions and before the heap, which holds
  // the clusters inside the volume; the root is one of them.
  if (fat < 24 * scale || fat + fatSectors > heap || heap >= sectors) return nullptr;
  // For example, 1000 sectors with the heap at 200 and 8-sector clusters allow at most 100
  // clusters.
  if (uint64_t{boot.clusterCount} > (sectors - heap) / clusterSectors) return nullptr;
  // The root must be one of clusters 2..clusterCount+1; the first test makes the subtraction safe.
  if (boot.rootCluster < 2 || boot.rootCluster - 2 >= boot.clusterCount) return nullptr;
  // Ensures that bootSector plus any offset inside the volume cannot wrap.
  if (bootSector > UINT64_MAX - sectors) return nullptr;

  auto c = std::make_unique<CExFATSearchedPartitionInfo>();
  c->bootSector = bootSector;
  c->sectorCount = sectors;
  // Heap and FAT positions become absolute device sectors by adding bootSector.
  c->unitBaseSector = bootSector + heap;
  c->sectorsPerCluster = static_cast<uint32_t>(clusterSectors);
  c->bytesPerSector = boot.bytesPerSector;
  c->fatSector = bootSector + fat;
  c->fatSectors = fatSectors;
  c->clusterCount = boot.clusterCount;
  c->rootCluster = boot.rootCluster;
  c->evidenceFlags = backup ? EXFAT_EVIDENCE_BACKUP_BOOT : EXFAT_EVIDENCE_MAIN_BOOT;
  return c;
}

std::unique_ptr<CExFATSearchedPartitionInfo> MakeCandidateFromFolders(uint64_t heapSector, uint32_t clusterSectors,
                                                                     uint64_t deviceSectors) {
  // A heap at or past the device's end leaves no clusters.
  if (clusterSectors == 0 || heapSector >= deviceSectors) return nullptr;
  // For example, 1,000,000 device sectors with the heap at 2048 and 64-sector clusters give
  // 997,952 / 64 = 15,593 clusters. The cap keeps the count within 32 bits for the cast below.
  const uint64_t clusters = std::min<uint64_t>((deviceSectors - heapSector) / clusterSectors, kMaxClusters);
  if (clusters == 0) return nullptr;
  auto c = std::make_unique<CExFATSearchedPartitionInfo>();
  c->bootSector = 0;
  c->sectorCount = deviceSectors;
  c->unitBaseSector = heapSector;
  c->sectorsPerCluster = clusterSectors;
  c->clusterCount = static_cast<uint32_t>(clusters);
  c->evidenceFlags = EXFAT_EVIDENCE_FOLDER;
  return c;
}

std::vector<HeapPlacement> PlaceHeapFromFolders(const std::vector<uint32_t>& folderClusters,
                                                const std::vector<uint64_t>& directoryStarts, size_t maxResults) {
  const size_t folders = std::min(folderClusters.size(), kMaxPlacementFolders);
  const size_t starts = std::min(directoryStarts.size(), kMaxPlacementStarts);
  std::vector<HeapPlacement> out;
  std::vector<uint64_t> heaps;
  for (uint32_t k : kPlacementClusterSectors) {
    // Every vote of this cluster size, sorted, so that equal heaps are runs.
    heaps.clear();
    for (size_t f = 0; f < folders; ++f) {
      // Clusters below 2 are not in the heap, and skipping them also avoids wrapping in c - 2.
      if (folderClusters[f] < 2) continue;
      // For example, folder cluster 10 with k = 8 gives offset 64, so a directory start at sector
      // 5000 votes for heap 4936.
      const uint64_t offset = (uint64_t{folderClusters[f]} - 2) * k;
      for (size_t s = 0; s < starts; ++s) {
        // A start before the offset would put the heap below sector 0, so it casts no vote.
        if (directoryStarts[s] >= offset) heaps.push_back(directoryStarts[s] - offset);
      }
    }
    std::sort(heaps.begin(), heaps.end());
    for (size_t i = 0; i < heaps.size();) {
      size_t j = i + 1;
      while (j < heaps.size() && heaps[j] == heaps[i]) ++j;
      // A single pair fits some heap for any inputs, so only heaps with two or more votes count.
      if (j - i >= 2) out.push_back(HeapPlacement{heaps[i], k, static_cast<uint32_t>(j - i)});
      i = j;
    }
  }
  // The stable sort keeps ties in the order they were found: smaller cluster size first, then
  // lower heap sector.
  std::stable_sort(out.begin(), out.end(),
                   [](const HeapPlacement& a, const HeapPlacement& b) { return a.votes > b.votes; });
  if (out.size() > maxResults) out.resize(maxResults);
  return out;
}

}  // namespace qm::exfat
