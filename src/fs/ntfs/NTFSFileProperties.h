// The found-file record of an NTFS file or folder: the shared packed
// fields, the absolute sector of its FILE record and the sectors of its
// extension records.
#pragma once

#include <cstdint>
#include <vector>

#include "fs/ClusterUseBitMap.h"
#include "fs/FileProperties.h"

class CNTFSFileProperties : public CCommonFileProperties, public IRecordLocation {
public:
  uint64_t GetRecordSector() const override { return recordSector_; }
  void SetRecordSector(uint64_t sector) { recordSector_ = sector; }

  // Empty when no extension record is known.
  const std::vector<uint64_t>& GetExtensionSectors() const { return extensionSectors_; }
  void SetExtensionSectors(std::vector<uint64_t> sectors) { extensionSectors_ = std::move(sectors); }

private:
  uint64_t recordSector_ = 0;
  std::vector<uint64_t> extensionSectors_;
};
