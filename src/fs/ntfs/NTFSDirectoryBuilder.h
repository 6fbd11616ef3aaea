// Builds the tree of found files of one NTFS volume from the FILE records
// the sweep located inside it: records are numbered by their place in the
// master table when a "$MFT" record of the volume was found, linked to
// their parents by the parent numbers of their $FILE_NAME, built top-down
// from the root folder, and what cannot be placed is gathered under
// "LostFiles". Carved files of the volume's unused clusters are added.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fs/RawFileInfo.h"
#include "fs/ntfs/CommonFileRecordInfo.h"
#include "fs/ntfs/MftPosition.h"
#include "fs/ntfs/NtfsEvidence.h"

class CFileNode;
class CFileSystemNode;
class CSearchedNTFSPartitionInfo;
class IDIRBuildCallback;
class IStorageDev;

class CNTFSDirectoryBuilder {
public:
  CNTFSDirectoryBuilder(const std::vector<MftRecordEvidence>& mftRecords, const std::vector<FileRecordRun>& streams,
                        const CSearchedNTFSPartitionInfo& partition, IIterator<CRawFileInfo*>* carvedFiles,
                        IStorageDev* device, int partitionIndex, IDIRBuildCallback* callback);
  ~CNTFSDirectoryBuilder();
  CNTFSDirectoryBuilder(const CNTFSDirectoryBuilder&) = delete;
  CNTFSDirectoryBuilder& operator=(const CNTFSDirectoryBuilder&) = delete;

  // Builds on the calling thread; returns the volume root (the caller owns
  // it) or null when nothing was found.
  CFileSystemNode* Build();
  bool IsDone() const { return done_.load(); }

private:
  using Summary = std::unique_ptr<CCommonFileRecordInfo>;

  // One accepted "$MFT" record of this volume.
  struct MftExtent {
    const MftRecordEvidence* evidence;
    MftPosition position;
    std::vector<Summary> records;
    std::unique_ptr<CFileNode> top;
  };
  struct Staged {
    Summary info;
    int extent;  // index into extents_, -1 for the orphans
  };
  struct Window {
    uint64_t first;
    uint64_t count;
  };

  void AcceptExtents();
  std::vector<Window> Windows() const;
  void ReadRecords();
  void ReadRecord(uint64_t sector, uint8_t* data, size_t available);
  void RemoveDuplicates();
  void BuildExtentTree(MftExtent& extent);
  // Places what the top-down build left; null when everything found a place.
  CFileNode* LostFolder(std::vector<Summary> records);
  CFileNode* NewNode(Summary info);
  CFileSystemNode* MakeRoot();
  void AddCarvedFiles(CFileSystemNode* root);

  std::wstring Text(int id) const;
  // Progress; false once the user cancelled.
  bool Advance();
  bool Poll();

  const std::vector<MftRecordEvidence>& mftRecords_;
  const std::vector<FileRecordRun>& streams_;
  const CSearchedNTFSPartitionInfo& partition_;
  IIterator<CRawFileInfo*>* carvedFiles_;
  IStorageDev* device_;
  int partitionIndex_;
  IDIRBuildCallback* callback_;

  uint64_t volumeStart_;
  uint32_t clusterSize_;
  uint64_t volumeEnd_;
  bool cancelled_ = false;

  std::vector<MftExtent> extents_;
  std::vector<Summary> orphans_;
  std::vector<Staged> staged_;
  // Summaries of the nodes made, kept while the build reads them through
  // the nodes' engine links.
  std::vector<Summary> placed_;
  std::atomic<bool> done_{false};
};
