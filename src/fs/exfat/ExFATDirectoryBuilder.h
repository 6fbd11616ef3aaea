// Rebuilds the tree of one found exFAT volume: the root directory and
// every folder reachable from it, then every directory the sweep saw on
// the volume that nothing reached (the folders of a deleted parent, the
// old folders after a quick format) as numbered folders under "LOST DIR",
// with their own subfolders. Live files follow their FAT chain or, without
// one, lie in consecutive clusters; deleted files are taken to lie in
// consecutive clusters from their first one as far as no other file holds
// them, and are marked damaged when that ends too soon (those that were
// in pieces: in the clusters from their first one that no file holds).
// The carved files of the clusters no live file uses are added as
// "Raw Files".
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "fs/RawFileInfo.h"
#include "fs/exfat/ExfatScanEvidence.h"
#include "storage/ByteSpan.h"

class IStorageDev;
class IDIRBuildCallback;
class CFileNode;
class CFileSystemNode;
class CClusterUseBitMap;
class IDataRunList;

namespace qm::exfat {

class CExFATSearchedPartitionInfo;
class CExFATFileProperties;
class ExfatFatTable;
class ExfatUpcaseTable;
struct ExfatFileEntry;

class CExFATDirectoryBuilder {
public:
  CExFATDirectoryBuilder(IStorageDev* device, const CExFATSearchedPartitionInfo& partition, int partitionIndex,
                         const std::map<uint64_t, ExfatDirectoryEvidence>& directories,
                         IIterator<CRawFileInfo*>* carvedFiles, const std::vector<int>* keepTypes,
                         const std::vector<int>* dropTypes, IDIRBuildCallback* callback);
  ~CExFATDirectoryBuilder();
  CExFATDirectoryBuilder(const CExFATDirectoryBuilder&) = delete;
  CExFATDirectoryBuilder& operator=(const CExFATDirectoryBuilder&) = delete;

  // Builds on the calling thread. The tree belongs to the caller; null when
  // the user cancelled or the volume has no clusters.
  CFileSystemNode* Build();

private:
  // A deleted file whose extents wait until every folder has been read.
  struct DeferredFile {
    CExFATFileProperties* record;
    uint32_t firstCluster;
    uint64_t needed;  // clusters its size takes
    uint64_t validDataLength;
    bool noFatChain;
    bool holds;  // its entry is in use: its clusters count as held
  };
  // A folder whose content is still to be read.
  struct PendingFolder {
    CFileNode* node;
    uint32_t firstCluster;
    uint64_t dataLength;
    bool noFatChain;
  };

  void BuildTree();
  void ReadRoot();
  void LoadRootStructures(ByteSpan bytes);
  void ReadPendingFolders();
  void ReadFolder(const PendingFolder& folder);
  void ReadOrphans(bool skipReferenced);
  void ParseDirectory(ByteSpan bytes, CFileNode* folder);
  void AddEntry(const ExfatFileEntry& entry, CFileNode* folder);
  void AddFolderEntry(std::unique_ptr<CExFATFileProperties> record, const ExfatFileEntry& entry, CFileNode* folder);
  void BuildExtents(CExFATFileProperties* record, const ExfatFileEntry& entry);
  bool LiveRuns(const ExfatFileEntry& entry, uint64_t needed, IDataRunList* runs);
  void BuildDeferredExtents();
  bool FreeChainRuns(const DeferredFile& file, IDataRunList* runs);
  // Whether another file holds the cluster: the allocation bitmap, a live
  // file, or an entry still in use in a folder that is gone.
  bool IsTaken(uint32_t cluster, const DeferredFile& file) const;
  void SetRuns(const DeferredFile& file, std::unique_ptr<IDataRunList> runs);
  bool KeepFileType(const std::wstring& name) const;
  void CleanUp();

  // Clusters of a chain from first: by the FAT, or consecutive when there
  // is no table or noFatChain; at most maxClusters, ending at the volume's
  // end and at clusters already read as directory content.
  std::vector<uint32_t> ChainClusters(uint32_t first, uint64_t maxClusters, bool noFatChain, bool onlyDirectories);
  bool ReadClusterList(const std::vector<uint32_t>& clusters, std::vector<uint8_t>* out);
  bool ReadData(uint32_t first, uint64_t length, std::vector<uint8_t>* out);
  bool InVolume(uint32_t cluster) const;
  bool IsDirectoryCluster(uint32_t cluster) const;
  bool IsAllocated(uint32_t cluster) const;
  CFileNode* NewFolder(const std::wstring& name, uint16_t state, uint32_t firstCluster) const;
  CFileNode* LostFolder();
  bool Cancelled();
  void Advance(uint64_t n);
  std::wstring Text(int id) const;

  IStorageDev* device_;
  const CExFATSearchedPartitionInfo& partition_;
  int partitionIndex_;
  const std::map<uint64_t, ExfatDirectoryEvidence>& evidence_;
  IIterator<CRawFileInfo*>* carvedFiles_;
  const std::vector<int>* keepTypes_;
  const std::vector<int>* dropTypes_;
  IDIRBuildCallback* callback_;

  uint64_t unitBase_;
  uint32_t sectorsPerCluster_;
  uint64_t clusterBytes_;
  uint64_t clusterCount_;
  std::unique_ptr<ExfatFatTable> fat_;
  std::unique_ptr<ExfatUpcaseTable> upcase_;  // null until the root names one
  std::vector<uint8_t> bitmap_;               // the volume's allocation bitmap, empty when unknown
  std::vector<uint32_t> directoryClusters_;   // sorted: clusters holding directory sectors
  std::unordered_set<uint32_t> referenced_;   // folders that directory entries name
  std::unordered_set<uint32_t> read_;         // clusters read as directory content
  std::map<uint32_t, CFileNode*> folderMap_;  // first cluster -> folder node
  std::deque<PendingFolder> pending_;
  std::unique_ptr<CClusterUseBitMap> used_;  // clusters of live files
  std::unique_ptr<CClusterUseBitMap> held_;  // clusters of in-use entries of folders that are gone
  std::vector<DeferredFile> deferred_;
  std::unique_ptr<CFileSystemNode> root_;
  CFileNode* lost_ = nullptr;
  bool cancelled_ = false;
};

}  // namespace qm::exfat
