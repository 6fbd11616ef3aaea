// Gives the files of a rebuilt FAT tree their extents. It runs once the tree
// is complete, when every record carries its final state, and marks the
// clusters of the files that exist in the cluster-use map, so that the
// carver lists only what lies elsewhere.
#pragma once

#include <cstdint>
#include <vector>

class CFileNode;
class CFATFileProperties;
class CClusterUseBitMap;
class IFATTable;

namespace qm::fat {

struct FATVolumeBounds {
  uint32_t sectorsPerCluster = 0;
  // The volume's size from its first sector, as its boot sector (or the
  // guess made from its folders) gives it: extents must end inside.
  uint64_t sectorCount = 0;
  // The device ends inside the volume (a cut image, a card that reports
  // less): only the first deviceClusters clusters are on it.
  bool cutByDevice = false;
  uint64_t deviceClusters = 0;
};

class CFATExtentPlanner {
public:
  // fat: null when no copy of the table could be kept. directoryClusters:
  // by cluster - 2, the clusters read as folder content. used: where the
  // clusters of existing files are marked.
  CFATExtentPlanner(const IFATTable* fat, const FATVolumeBounds& bounds, const std::vector<bool>& directoryClusters,
                    CClusterUseBitMap* used);

  // Files that exist follow their chain in the table; deleted ones, and
  // files of folders found only on the disk whose start the table gives to
  // no chain, are taken to go on through the clusters that no chain holds.
  // Without a table every file goes on from its first cluster through the
  // clusters that no other entry claims. Where the device ends inside the
  // volume, extents stop at its end and such files are marked damaged;
  // files that lie wholly beyond it are removed from the tree.
  void Plan(CFileNode* root);

private:
  void PlanWithTable(CFATFileProperties* record);
  void FollowChain(CFATFileProperties* record);
  void FollowFreeClusters(CFATFileProperties* record);
  void PlanWithoutTable(const std::vector<CFileNode*>& files);
  void ClaimContiguous(CFATFileProperties* record, std::vector<bool>& claimed, bool existing);
  bool InVolume(uint64_t runStart, uint64_t runLength) const;
  void CutAtDeviceEnd(const std::vector<CFileNode*>& files);

  const IFATTable* fat_;
  FATVolumeBounds bounds_;
  const std::vector<bool>& directoryClusters_;
  CClusterUseBitMap* used_;
  uint64_t clusterBytes_;
  uint64_t volumeClusters_;  // clusters that start inside sectorCount
};

}  // namespace qm::fat
