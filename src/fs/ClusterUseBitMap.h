// Which clusters of a partition belong to files already found. Space the
// map does not describe counts as used.
#pragma once

#include <cstdint>
#include <vector>

class CFileNode;

class IIsClusterUsed {
public:
  virtual ~IIsClusterUsed() = default;
  virtual bool IsClusterUsed(uint64_t absoluteSector) const = 0;
};

class CClusterUseBitMap : public IIsClusterUsed {
public:
  CClusterUseBitMap(uint64_t unitBaseSector, uint64_t clusterCount, uint32_t sectorsPerCluster);

  bool IsClusterUsed(uint64_t absoluteSector) const override;

  void MarkCluster(uint64_t cluster);
  void MarkSector(uint64_t absoluteSector);
  bool IsMarked(uint64_t cluster) const;

  // Marks the clusters of every record of the tree below root: each file's
  // runs up to its size, a resident list's record sector, and for NTFS
  // records the sector of the file record itself.
  void MarkTree(CFileNode* root);

  uint64_t UnitBaseSector() const { return base_; }
  uint64_t ClusterCount() const { return clusters_; }
  uint32_t SectorsPerCluster() const { return sectorsPerCluster_; }

private:
  uint64_t base_;
  uint64_t clusters_;
  uint32_t sectorsPerCluster_;
  std::vector<uint64_t> bits_;
};

// Records that know the absolute sector of their own on-disk record (NTFS)
// report it here, so the bitmap can mark it.
class IRecordLocation {
public:
  virtual ~IRecordLocation() = default;
  virtual uint64_t GetRecordSector() const = 0;
};
