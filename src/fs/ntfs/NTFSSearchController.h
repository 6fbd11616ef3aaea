// The NTFS scan engine: recognises boot sectors, FILE records, index
// blocks, $LogFile pages and the contents of $AttrDef and $UpCase in every
// sector of the sweep, infers from each where an NTFS volume begins, and
// keeps where FILE records lie for the tree builder.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "fs/IFileSystemSearchController.h"
#include "fs/ntfs/ContentKeeper.h"
#include "fs/ntfs/LogFileEvidence.h"
#include "fs/ntfs/MftStreamTracker.h"
#include "fs/ntfs/NtfsCandidateSet.h"
#include "fs/ntfs/NtfsEvidence.h"

struct ScanStatistics;
struct ScannedFileRecord;

class CNTFSSearchController : public IFileSystemSearchController {
public:
  CNTFSSearchController();
  ~CNTFSSearchController() override;

  void SetDevice(IStorageDev* device) override;
  void SetBlockSectors(int sectors) override;
  void BeginSearch() override;
  void EndSearch() override;
  int SearchBlock(uint64_t firstSector, uint64_t sectorCount, ScanStatistics* statistics) override;
  void CollectPartitions(std::vector<CSearchedPartitionInfo*>& out) override;
  void SetRawFileSet(IIterator<CRawFileInfo*>* carvedFiles) override { carvedFiles_ = carvedFiles; }
  int GetEngineKind() const override { return ENGINE_NTFS; }
  CFileNode* BuildDirectoryTree(CSearchedPartitionInfo* partition, IStorageDev* device, int partitionIndex,
                                const std::vector<int>* keepTypes, const std::vector<int>* dropTypes,
                                IDIRBuildCallback* callback) override;
  bool SupportsFileSystem(int fileSystemType) const override { return fileSystemType == FS_NTFS; }

  // What the tree builder reads after the sweep.
  const std::vector<FileRecordRun>& RecordStreams() const { return recordStreams_; }
  const std::vector<MftRecordEvidence>& MftRecords() const { return mftRecords_; }
  // The candidates not yet collected.
  const NtfsCandidateSet& Candidates() const { return candidates_; }

private:
  using FileEntryEvidence = qm::ntfs::FileEntryEvidence;
  // Per-scan evidence created by BeginSearch and freed by EndSearch.
  struct Keepers {
    explicit Keepers(NtfsCandidateSet* candidates, std::vector<MftRecordEvidence>* mftRecords, bool useBitmapSize);
    MftStreamTracker tracker;
    LogFileEvidence logFile;
    ContentKeeper attrDef;
    ContentKeeper upCase;
    std::vector<SystemFileEvidence> attrDefRecords;
    std::vector<SystemFileEvidence> upCaseRecords;
  };

  // Examines the sectors from nextExamine_ up to end, with data up to
  // dataEnd; sector baseSector lies at base.
  void ExamineRange(uint64_t end, uint64_t dataEnd, const uint8_t* base, uint64_t baseSector,
                    ScanStatistics* statistics);
  void Examine(uint64_t sector, const uint8_t* data, size_t available, ScanStatistics* statistics);
  // False when Examine would find nothing in the sector at data: decided
  // from its first bytes, without a call, for nearly every sector.
  bool MayBeOfInterest(const uint8_t* data) const;
  uint8_t* SeamMiddle() { return seam_.data() + kSeamBytes; }
  void KeepSeam(const uint8_t* block, uint64_t count);
  void BootSectorStep(uint64_t sector, const uint8_t* data);
  bool FileRecordStep(uint64_t sector, const uint8_t* data, size_t available);
  void KeepRecord(uint64_t sector, const ScannedFileRecord& record);
  void IndexBlockStep(uint64_t sector, const uint8_t* data, size_t available);
  void MatchIndexBlock(const IndexBlockEvidence& block, const IndexedFolderEvidence& folder);
  void Evaluate(CSearchedNTFSPartitionInfo* c);
  uint64_t CountIdentifiedFiles(const CSearchedNTFSPartitionInfo& c) const;

  // A structure is looked at with up to 16 sectors of what follows it.
  static constexpr size_t kSeamBytes = 8192;

  IStorageDev* device_ = nullptr;
  uint64_t deviceSectors_ = 0;
  uint64_t blockSectors_ = 6144;
  bool searchBootRecords_ = true;
  IIterator<CRawFileInfo*>* carvedFiles_ = nullptr;

  // Blocks are looked at where they lie (the sweep's ring) or in ownBlock_.
  // The seam holds the last sectors of the previous block followed by the
  // first of the current one, so that structures crossing a block boundary
  // read whole.
  std::vector<uint8_t> seam_;
  std::vector<uint8_t> ownBlock_;
  std::vector<uint8_t> recordCopy_;
  uint64_t blockFirst_ = 0;
  uint64_t blockEnd_ = 0;      // one past the last sector in the buffer
  uint64_t nextExamine_ = 0;   // first sector not examined yet
  uint64_t recordPageResume_ = 0;
  uint64_t blockRecords_ = 0;

  NtfsCandidateSet candidates_;
  std::unique_ptr<Keepers> keepers_;
  std::multimap<uint64_t, IndexBlockEvidence> indexBlocks_;       // by owner
  std::multimap<uint64_t, IndexedFolderEvidence> indexedFolders_;  // by record number
  size_t indexBlockCount_ = 0;
  std::vector<FileEntryEvidence> fileEntries_;
  std::vector<FileRecordRun> recordStreams_;
  std::vector<MftRecordEvidence> mftRecords_;
};
