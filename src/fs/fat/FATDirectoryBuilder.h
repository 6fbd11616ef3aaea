// Rebuilds the tree of one found FAT volume. It does not rely on the root
// directory alone: every folder the scan saw on the volume is read and hung
// under its parent by the cluster its ".." names, what has no parent goes
// to "LOST DIR", deleted folder entries are matched with folders found on
// the disk, every file gets its extents, and the carved files of the
// clusters no file uses are added as "Raw Files".
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "fs/RawFileInfo.h"
#include "fs/fat/FATScanEvidence.h"
#include "storage/ByteSpan.h"

class IStorageDev;
class IDIRBuildCallback;
class CFileNode;
class CFileSystemNode;
class CFATSearchedPartitionInfo;
class CFATFileProperties;
class CClusterUseBitMap;
class CTwoFATTable;

class CFATDirectoryBuilder {
public:
  CFATDirectoryBuilder(IStorageDev* device, const CFATSearchedPartitionInfo& partition, int partitionIndex,
                       const std::map<uint64_t, FolderEvidence>& folders, IIterator<CRawFileInfo*>* carvedFiles,
                       const std::vector<int>* keepTypes, const std::vector<int>* dropTypes,
                       IDIRBuildCallback* callback);
  ~CFATDirectoryBuilder();
  CFATDirectoryBuilder(const CFATDirectoryBuilder&) = delete;
  CFATDirectoryBuilder& operator=(const CFATDirectoryBuilder&) = delete;

  // Builds on the calling thread. The tree belongs to the caller; null when
  // the user cancelled.
  CFileSystemNode* Build();

private:
  bool BuildTree();
  void ReadRootDirectory();
  void ReadGuessedRootDirectory();
  // True when the directory bytes name a folder the scan found whose ".."
  // names the root.
  bool NamesTopFolder(ByteSpan bytes) const;
  uint32_t NextFolderCluster(uint32_t cluster) const;
  void ReadFolderChain(CFileNode* folder, uint32_t cluster, bool isRoot);
  // Returns where an unfinished long-name run began, or the length.
  size_t ParseDirectory(ByteSpan bytes, CFileNode* folder, bool strict);
  void AddEntryNode(ByteSpan entries, CFileNode* folder, bool strict);
  bool KeepFileType(const CFATFileProperties& record) const;
  void AttachParentlessFolders();
  void ReadFolderParts();
  void CorrectDeletedFolders();
  void CorrectDeletedFolders(CFileNode* folder);
  void CleanUp();

  CFileNode* NewFolder(const std::wstring& name, uint8_t state, uint32_t firstCluster, uint32_t parentCluster) const;
  CFileNode* LostFolder();
  bool ReadClusters(uint32_t firstCluster, uint32_t count, std::vector<uint8_t>* out) const;
  bool IsRead(uint32_t cluster) const;
  void MarkRead(uint32_t cluster, uint32_t count);
  bool Cancelled();
  void Advance(uint64_t n);
  std::wstring Text(int id) const;

  IStorageDev* device_;
  const CFATSearchedPartitionInfo& partition_;
  int partitionIndex_;
  const std::map<uint64_t, FolderEvidence>& evidence_;
  IIterator<CRawFileInfo*>* carvedFiles_;
  const std::vector<int>* keepTypes_;
  const std::vector<int>* dropTypes_;
  IDIRBuildCallback* callback_;

  int type_;
  uint64_t bootSector_;
  uint32_t sectorsPerCluster_;
  uint64_t rootSector_ = 0;       // FAT12/16
  uint32_t rootSectors_ = 0;      // FAT12/16
  uint32_t rootCluster_ = 0;      // FAT32
  bool bootKnown_;
  uint64_t unitBase_;
  uint64_t sectorCount_;
  uint64_t clusterCount_;  // clusters on the device
  bool cutByDevice_ = false;
  std::unique_ptr<CTwoFATTable> fat_;
  bool cancelled_ = false;
  std::map<uint32_t, CFileNode*> folderMap_;  // first cluster -> folder node
  std::vector<bool> readClusters_;            // by cluster - 2: read as directory content
  std::unique_ptr<CClusterUseBitMap> used_;   // by cluster - 2: clusters of existing files
  std::unique_ptr<CFileSystemNode> root_;
  CFileNode* lost_ = nullptr;
};
