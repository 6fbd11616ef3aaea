// Gives the files of a rebuilt FAT tree their extents. It runs once the tree
// is complete, when every record carries its final state, and marks the
// clusters of the files that exist in the cluster-use map, so that the
// carver lists only what lies elsewhere.
#pragma once

#include <cstdint>
#include <vector>

#include "fs/DataRunList.h"
#include "raw/check/ContentCheck.h"

class CFileNode;
class IDIRBuildCallback;
class IStorageDev;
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
  // Clusters whose sectors lie wholly inside the volume (its data area):
  // where allocation wraps to the first cluster. 0 when not known.
  uint64_t dataClusters = 0;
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

  // Files that exist follow their chain in the table. Files without one
  // (deleted ones, those of folders found only on the disk) go on through
  // the clusters that no chain holds; when some of them were in use when
  // the table lost them (a formatted volume), or when there is no table,
  // their allocation is replayed in the order they were written
  // (FATAllocationReplay.h), and a file put together from pieces is marked
  // reassembled. Where the device ends inside the
  // volume, extents stop at its end and such files are marked damaged;
  // files that lie wholly beyond it are removed from the tree.
  void Plan(CFileNode* root);

  // Lets the planner read the files' bytes (data area from unitBase), so
  // that their content decides between candidate extents and marks files
  // put together wrongly as damaged.
  void ReadContentFrom(IStorageDev* device, uint64_t unitBase) {
    device_ = device;
    unitBase_ = unitBase;
  }
  // Shows the content checks as a stage of the build, and stops them
  // when it is cancelled.
  void ReportTo(IDIRBuildCallback* callback) { callback_ = callback; }

private:
  bool HasChain(const CFATFileProperties& record) const;
  void FollowChain(CFATFileProperties* record);
  std::vector<DataRun> FreeClusterRuns(const CFATFileProperties& record) const;
  std::vector<std::vector<DataRun>> Replay(const std::vector<CFATFileProperties*>& records) const;
  qm::raw::ContentCheckResult CheckRuns(const CFATFileProperties& record, const std::vector<DataRun>& runs) const;
  // replayFirst: the replayed allocation is the first answer, the plain
  // rule the alternative; else the other way round.
  void PlaceUnchained(const std::vector<CFATFileProperties*>& records, bool replayFirst);
  bool InVolume(uint64_t runStart, uint64_t runLength) const;
  void CutAtDeviceEnd(const std::vector<CFileNode*>& files);

  const IFATTable* fat_;
  FATVolumeBounds bounds_;
  const std::vector<bool>& directoryClusters_;
  CClusterUseBitMap* used_;
  IStorageDev* device_ = nullptr;
  uint64_t unitBase_ = 0;
  IDIRBuildCallback* callback_ = nullptr;
  uint64_t clusterBytes_;
  uint64_t volumeClusters_;  // clusters that start inside sectorCount
};

}  // namespace qm::fat
