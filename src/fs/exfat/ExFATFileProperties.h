// The record of an exFAT file or folder, and of the folders the tree
// builder makes up: the common fields plus the first cluster and the parent
// folder's first cluster. Extents are clusters counted from cluster 2.
#pragma once

#include <cstdint>

#include "fs/DataRunList.h"
#include "fs/FileProperties.h"

namespace qm::exfat {

constexpr uint32_t kNoExfatCluster = 0xFFFFFFFF;

class CExFATDataRunList : public IDataRunList {};

class CExFATFileProperties : public CCommonFileProperties {
public:
  uint32_t GetFirstCluster() const { return firstCluster_; }
  void SetFirstCluster(uint32_t cluster) { firstCluster_ = cluster; }
  uint32_t GetParentCluster() const { return parentCluster_; }
  void SetParentCluster(uint32_t cluster) { parentCluster_ = cluster; }

private:
  uint32_t firstCluster_ = 0;
  uint32_t parentCluster_ = kNoExfatCluster;
};

}  // namespace qm::exfat
