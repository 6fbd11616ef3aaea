// A scan engine: sees every block of one sweep over a device, turns its
// evidence into found partitions, and builds the tree of a partition.
#pragma once

#include <cstdint>
#include <vector>

#include "fs/RawFileInfo.h"

class IStorageDev;
class CSearchedPartitionInfo;
class CFileNode;
class IDIRBuildCallback;
struct ScanStatistics;

class IFileSystemSearchController {
public:
  virtual ~IFileSystemSearchController() = default;
  virtual void SetDevice(IStorageDev* device) = 0;
  virtual void SetBlockSectors(int sectors) = 0;
  virtual void BeginSearch() = 0;
  virtual void EndSearch() = 0;
  // Blocks arrive in ascending order without gaps; returns 1.
  virtual int SearchBlock(uint64_t firstSector, uint64_t sectorCount, ScanStatistics* statistics) = 0;
  // Appends the found partitions; the receiver owns them from then on.
  virtual void CollectPartitions(std::vector<CSearchedPartitionInfo*>& out) = 0;
  virtual void SetRawFileSet(IIterator<CRawFileInfo*>* carvedFiles) = 0;
  virtual int GetEngineKind() const = 0;
  // Builds the tree of one found partition and returns its file-system
  // root (a CFileSystemNode), or null. keepTypes/dropTypes may be null.
  virtual CFileNode* BuildDirectoryTree(CSearchedPartitionInfo* partition, IStorageDev* device, int partitionIndex,
                                        const std::vector<int>* keepTypes, const std::vector<int>* dropTypes,
                                        IDIRBuildCallback* callback) = 0;
  virtual bool SupportsFileSystem(int fileSystemType) const = 0;
};
