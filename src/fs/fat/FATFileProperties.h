// The record of a FAT file or folder, and of the folders the tree builder
// makes up: the common fields plus the first cluster and the parent
// folder's first cluster.
#pragma once

#include <cstdint>

#include "fs/FileProperties.h"

constexpr uint32_t kNoCluster = 0xFFFFFFFF;

class CFATFileProperties : public CCommonFileProperties {
public:
  uint32_t GetFirstCluster() const { return firstCluster_; }
  void SetFirstCluster(uint32_t cluster) { firstCluster_ = cluster; }
  uint32_t GetParentCluster() const { return parentCluster_; }
  void SetParentCluster(uint32_t cluster) { parentCluster_ = cluster; }

  // The entry itself is marked deleted (first byte 0xE5). The record's state
  // may say deleted also because the folder it was listed in is.
  bool IsEntryDeleted() const { return entryDeleted_; }
  void SetEntryDeleted(bool deleted) { entryDeleted_ = deleted; }
  // The name is the 8.3 name of a deleted entry: its first character was
  // overwritten by the deleted mark and shows as "#".
  bool IsFirstCharacterLost() const { return firstCharacterLost_; }
  void SetFirstCharacterLost(bool lost) { firstCharacterLost_ = lost; }

private:
  uint32_t firstCluster_ = 0;
  uint32_t parentCluster_ = kNoCluster;
  bool entryDeleted_ = false;
  bool firstCharacterLost_ = false;
};
