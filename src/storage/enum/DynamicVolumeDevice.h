// What the five kinds of dynamic volume share: kind, volume information,
// extents on the member disks, the mount point, and the rule that a read
// clears the caller's buffer, fails at or past the end and is cut at it.
#pragma once

#include "storage/enum/DynamicDevice.h"

class CDynamicVolumeDevice : public IDynamicDevice {
public:
  CDynamicVolumeDevice(int kind, VolumeInfo info, std::vector<VolumeExtent> extents)
      : kind_(kind), info_(std::move(info)), extents_(std::move(extents)) {}

  bool ReadSectors(void* buffer, uint64_t firstSector, uint64_t count) final;
  uint64_t GetSectorCount() override { return info_.sizeSectors; }
  bool IsSameVolume(IDynamicDevice* other) override;
  int GetVolumeKind() override { return kind_; }
  int GetFileSystemType() override { return info_.fileSystemType; }
  void GetExtents(std::vector<VolumeExtent>& out) override { out.insert(out.end(), extents_.begin(), extents_.end()); }
  std::string GetMountPoint() override { return mountPoint_; }

  const VolumeInfo& Info() const { return info_; }
  void SetSize(uint64_t sectors) { info_.sizeSectors = sectors; }
  void SetFileSystemType(int type) { info_.fileSystemType = type; }
  void SetMountPoint(std::string mountPoint) { mountPoint_ = std::move(mountPoint); }

protected:
  // Reads count sectors from first into a cleared buffer; the run lies
  // inside the volume.
  virtual bool ReadRun(uint8_t* buffer, uint64_t first, uint64_t count) = 0;
  const std::vector<VolumeExtent>& Extents() const { return extents_; }

private:
  int kind_;
  VolumeInfo info_;
  std::vector<VolumeExtent> extents_;
  std::string mountPoint_;
};
