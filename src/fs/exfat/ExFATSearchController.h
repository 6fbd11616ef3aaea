// The exFAT scan engine: gathers boot regions (checked by their checksum),
// FAT starts, directory sectors (valid entry sets, the root directory's
// bitmap and up-case entries, labels) and the entries of carvable files
// from every sector of one sweep; proposes volumes from boot regions, or
// from folders when no boot region survived, scores them and hands over
// those the evidence supports. The directory evidence stays for the tree
// builder.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fs/IFileSystemSearchController.h"
#include "fs/exfat/ExFATSearchedPartitionInfo.h"
#include "fs/exfat/ExfatScanEvidence.h"
#include "storage/ByteSpan.h"

namespace qm::exfat {

class CExFATSearchController : public IFileSystemSearchController {
public:
  CExFATSearchController();
  ~CExFATSearchController() override;

  void SetDevice(IStorageDev* device) override { device_ = device; }
  void SetBlockSectors(int sectors) override { blockSectors_ = sectors; }
  void BeginSearch() override {}
  void EndSearch() override;
  int SearchBlock(uint64_t firstSector, uint64_t sectorCount, ScanStatistics* statistics) override;
  void CollectPartitions(std::vector<CSearchedPartitionInfo*>& out) override;
  void SetRawFileSet(IIterator<CRawFileInfo*>* carvedFiles) override { carvedFiles_ = carvedFiles; }
  int GetEngineKind() const override { return ENGINE_EXFAT; }
  CFileNode* BuildDirectoryTree(CSearchedPartitionInfo* partition, IStorageDev* device, int partitionIndex,
                                const std::vector<int>* keepTypes, const std::vector<int>* dropTypes,
                                IDIRBuildCallback* callback) override;
  bool SupportsFileSystem(int fileSystemType) const override { return fileSystemType == FS_EXFAT; }

  // Directory sectors by absolute sector.
  const std::map<uint64_t, ExfatDirectoryEvidence>& GetDirectoryEvidence() const { return directories_; }
  const std::vector<ExfatBootEvidence>& GetBootEvidence() const { return boots_; }

private:
  // Sectors examined only once the next ones are at hand, so that an entry
  // set that crosses into them reads whole (a set spans at most 608 bytes).
  static constexpr uint64_t kLookaheadSectors = 2;

  void ExamineBuffered(uint64_t end, ScanStatistics* statistics);
  // A block of more than kLookaheadSectors sectors where the sweep's ring
  // holds it, after the sectors held back from the last one.
  void ExamineView(const uint8_t* view, uint64_t first, uint64_t count, ScanStatistics* statistics);
  void ExamineSector(uint64_t sector, ByteSpan bytes, ScanStatistics* statistics);
  bool BootStep(uint64_t sector, ByteSpan bytes);
  void AddCandidate(std::unique_ptr<CExFATSearchedPartitionInfo> candidate);
  CExFATSearchedPartitionInfo* FindCandidate(uint64_t bootSector, uint64_t unitBaseSector, uint32_t clusterSectors);
  void PlaceFromFolders();
  void FindStructures(CExFATSearchedPartitionInfo* c) const;
  bool FolderMatches(const CExFATSearchedPartitionInfo& c, uint32_t cluster) const;
  uint64_t CountMatchedFolders(const CExFATSearchedPartitionInfo& c) const;
  uint64_t CountIdentifiedFiles(const CExFATSearchedPartitionInfo& c) const;
  uint64_t DeviceSectors();

  int blockSectors_ = -1;
  IStorageDev* device_ = nullptr;                    // not owned
  IIterator<CRawFileInfo*>* carvedFiles_ = nullptr;  // not owned

  // Sectors read but not yet examined: buffer_ holds bufferedCount_
  // sectors from bufferedFirst_, of which the first examined_ are done.
  std::vector<uint8_t> buffer_;
  uint64_t bufferedFirst_ = 0;
  uint64_t bufferedCount_ = 0;

  std::vector<ExfatBootEvidence> boots_;
  std::set<uint64_t> fatStarts_;
  std::map<uint64_t, ExfatDirectoryEvidence> directories_;
  std::vector<ExfatFileEvidence> files_;  // in the order found (ascending sectors)
  std::map<uint64_t, std::wstring> labels_;  // of root directories' first sectors
  std::vector<std::unique_ptr<CExFATSearchedPartitionInfo>> candidates_;
};

}  // namespace qm::exfat
