// The FAT scan engine: gathers FAT boot sectors, FAT starts, directory
// clusters, file entries and volume labels from every sector of one sweep,
// proposes candidate volumes from boot sectors and folders, and hands over
// those the evidence supports. The folder evidence stays for the tree
// builder.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "fs/IFileSystemSearchController.h"
#include "fs/SearchedPartitionInfo.h"
#include "fs/fat/FATScanEvidence.h"
#include "storage/ByteSpan.h"

class CFATBootSector;

class CFATSearchController : public IFileSystemSearchController {
public:
  CFATSearchController();
  ~CFATSearchController() override;

  void SetDevice(IStorageDev* device) override { device_ = device; }
  void SetBlockSectors(int sectors) override { blockSectors_ = sectors; }
  void BeginSearch() override {}
  void EndSearch() override;
  int SearchBlock(uint64_t firstSector, uint64_t sectorCount, ScanStatistics* statistics) override;
  void CollectPartitions(std::vector<CSearchedPartitionInfo*>& out) override;
  void SetRawFileSet(IIterator<CRawFileInfo*>* carvedFiles) override { carvedFiles_ = carvedFiles; }
  int GetEngineKind() const override { return ENGINE_FAT; }
  CFileNode* BuildDirectoryTree(CSearchedPartitionInfo* partition, IStorageDev* device, int partitionIndex,
                                const std::vector<int>* keepTypes, const std::vector<int>* dropTypes,
                                IDIRBuildCallback* callback) override;
  bool SupportsFileSystem(int fileSystemType) const override;

  // Directory clusters by absolute sector.
  const std::map<uint64_t, FolderEvidence>& GetFolderEvidence() const { return folders_; }
  const std::map<uint64_t, LabelEvidence>& GetLabelEvidence() const { return labels_; }

private:
  using FileEntryEvidence = qm::fat::FileEntryEvidence;

  using CandidateMap = std::multimap<uint64_t, std::unique_ptr<CFATSearchedPartitionInfo>>;

  void ExamineSector(uint64_t sector, ByteSpan bytes, ScanStatistics* statistics);
  bool BootSectorStep(uint64_t sector, ByteSpan bytes);
  void FatStartStep(uint64_t sector);
  bool DirectoryStep(uint64_t sector, ByteSpan bytes, ScanStatistics* statistics);
  void FolderStep(uint64_t sector, uint32_t selfCluster);
  void GatherEntries(uint64_t sector, ByteSpan bytes);
  void InsertCandidate(std::unique_ptr<CFATSearchedPartitionInfo> candidate, bool registerFatStarts);
  CFATSearchedPartitionInfo* FindCandidate(uint64_t unitBaseSector, uint32_t sectorsPerCluster);
  // The file type of the carved file that starts at a sector, or -1.
  using CarvedStartLookup = std::function<int32_t(uint64_t)>;
  uint64_t CountIdentifiedFiles(const CFATSearchedPartitionInfo& candidate, const CarvedStartLookup& carvedTypeAt) const;
  uint64_t DeviceSectors();

  int blockSectors_ = -1;
  IStorageDev* device_ = nullptr;                   // not owned
  IIterator<CRawFileInfo*>* carvedFiles_ = nullptr;  // not owned
  CandidateMap candidates_;                          // ordered by unitBaseSector
  std::multimap<uint64_t, CFATSearchedPartitionInfo*> fatStarts_;
  std::map<uint64_t, FolderEvidence> folders_;
  std::vector<FileEntryEvidence> fileEntries_;  // in the order found (ascending sectors)
  std::map<uint64_t, LabelEvidence> labels_;
  std::vector<uint8_t> blockBuffer_;
};
