// Which clusters of a partition belong to files already found. Space the
// map does not describe counts as used.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

class CFileNode;

class IIsClusterUsed {
public:
  virtual ~IIsClusterUsed() = default;
  virtual bool IsClusterUsed(uint64_t absoluteSector) const = 0;
};

class CClusterUseBitMap : public IIsClusterUsed {
public:
  // Clusters beyond this many are not mapped and count as used: no real
  // FAT or NTFS volume has more, and a damaged count must not allocate
  // without limit.
  static constexpr uint64_t kMaxMappedClusters = 1ull << 32;

  CClusterUseBitMap(uint64_t unitBaseSector, uint64_t clusterCount, uint32_t sectorsPerCluster);

  // True before the unit base and from the cluster count on, else the bit.
  bool IsClusterUsed(uint64_t absoluteSector) const override;

  void MarkCluster(uint64_t cluster);
  // Marks count clusters from first (those inside the map).
  void MarkClusters(uint64_t first, uint64_t count);
  // Marks the cluster holding the sector; with one-sector clusters also the
  // next one, since a file record spans two sectors.
  void MarkSector(uint64_t absoluteSector);
  bool IsMarked(uint64_t cluster) const;

  // Marks the clusters of every record of the tree below root, breadth
  // first: each file's runs in order until the clusters marked cover its
  // size (sparse runs mark nothing), a resident list's record sector, and
  // for records that know their own on-disk record (IRecordLocation) that
  // record's sector.
  void MarkTree(CFileNode* root);

  uint64_t UnitBaseSector() const { return base_; }
  uint64_t ClusterCount() const { return clusters_; }
  uint32_t SectorsPerCluster() const { return sectorsPerCluster_; }

private:
  uint64_t base_;
  uint64_t clusters_;
  uint32_t sectorsPerCluster_;
  struct Free {
    void operator()(uint64_t* p) const { std::free(p); }
  };
  // calloc'ed: pages of a big map cost nothing until a bit in them is set.
  std::unique_ptr<uint64_t[], Free> bits_;
};

// Records that know the absolute sector of their own on-disk record (NTFS)
// report it here, so the bitmap can mark it.
class IRecordLocation {
public:
  virtual ~IRecordLocation() = default;
  virtual uint64_t GetRecordSector() const = 0;
};
