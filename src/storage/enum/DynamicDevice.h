// A dynamic-disk volume as a sector device: it maps volume sectors onto
// the member disks that its LDM database describes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fs/FileSystemTypes.h"
#include "storage/IStorageDev.h"

enum DynamicVolumeKind {
  DYNAMIC_SIMPLE = 2,
  DYNAMIC_MIRROR = 3,
  DYNAMIC_SPANNED = 4,
  DYNAMIC_STRIPED = 5,
  DYNAMIC_RAID5 = 6,
};

// 2 "SIMPLE", 3 "MIRROR", 4 "SPANNED", 5 "STRIPPED", 6 "RAID5", else "UNKNOWN".
const wchar_t* DynamicTypeName(int kind);

// One LDM partition of a volume, placed on its member disk.
struct VolumeExtent {
  uint32_t column = 0;
  std::string diskGuid;  // the member disk's id, as GUID text
  uint64_t diskStart = 0;  // 0 when the member disk is missing
  uint64_t volumeOffset = 0;
  uint64_t length = 0;
  IStorageDev* disk = nullptr;  // null when the member disk is missing

  // Equal in everything but the column.
  bool SamePlace(const VolumeExtent& other) const {
    return length == other.length && diskStart == other.diskStart && volumeOffset == other.volumeOffset &&
           disk == other.disk && diskGuid == other.diskGuid;
  }
};

struct VolumeInfo {
  std::string diskGroupName;
  std::string volumeName;
  int fileSystemType = FS_UNKNOWN;
  uint64_t sizeSectors = 0;
};

class IDynamicDevice : public IStorageDev {
public:
  int GetDeviceType() override { return DEVICE_DYNAMIC_VOLUME; }
  virtual bool IsSameVolume(IDynamicDevice* other) = 0;
  virtual int GetVolumeKind() = 0;
  virtual int GetFileSystemType() = 0;
  virtual void GetExtents(std::vector<VolumeExtent>& out) = 0;
  // Where the system has the volume mounted; empty when it is not. Stands
  // where a drive letter would.
  virtual std::string GetMountPoint() = 0;
};
