// An exFAT volume opened for identification: the boot region passed its
// tests and checksum, and the root directory held an allocation bitmap and
// an up-case table. Nothing is ever written.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fs/exfat/ExfatEntrySet.h"
#include "fs/exfat/ExfatFatTable.h"
#include "storage/ByteSpan.h"
#include "storage/VolumeDev.h"

class ExfatVolume {
public:
  // The volume whose boot sector is at `sector` of device, or null when it
  // is not a usable exFAT volume.
  static std::unique_ptr<ExfatVolume> Open(IStorageDev* device, uint64_t sector);

  // The volume-length field, counted in the volume's own sectors.
  uint64_t VolumeLength() const { return volumeLength_; }
  uint32_t BytesPerSector() const { return bytesPerSector_; }
  // The volume's length in 512-byte sectors; 0 when it does not fit 64 bits.
  uint64_t SizeInSectors() const;
  const std::wstring& Label() const { return label_; }
  uint64_t RootDirectorySize() const { return rootDirectorySize_; }
  const std::vector<uint8_t>& AllocationBitmap() const { return bitmap_; }
  const std::vector<uint8_t>& UpcaseTable() const { return upcase_; }
  const std::vector<ExfatEntrySet>& EntrySets() const { return entrySets_; }

private:
  ExfatVolume(IStorageDev* device, uint64_t sector) : device_(device, sector) {}

  bool ReadBootRegion();
  bool ReadRange(uint64_t offset, uint64_t length, std::vector<uint8_t>* out);
  bool ClusterOffset(uint32_t cluster, uint64_t* offset) const;
  bool NextCluster(uint32_t cluster, uint32_t* next);
  bool FollowRootChain();
  bool WalkRootDirectory();
  bool TakeEntry(ByteSpan entry);
  bool ReadClusterData(uint32_t firstCluster, uint64_t length, std::vector<uint8_t>* out);

  CVolumeDev device_;
  std::array<uint8_t, 512> boot_{};
  uint64_t volumeLength_ = 0;
  uint32_t bytesPerSector_ = 0;
  uint64_t clusterSize_ = 0;
  uint32_t fatOffset_ = 0;
  uint32_t heapOffset_ = 0;
  uint32_t clusterCount_ = 0;
  uint32_t rootCluster_ = 0;
  std::vector<uint32_t> rootChain_;
  uint64_t rootDirectorySize_ = 0;
  uint32_t bitmapCluster_ = 0;
  std::vector<uint8_t> bitmap_;
  bool haveUpcase_ = false;
  std::vector<uint8_t> upcase_;
  std::wstring label_;
  std::vector<ExfatEntrySet> entrySets_;
  std::unique_ptr<qm::exfat::ExfatFatTable> fat_;
};
