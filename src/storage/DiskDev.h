// A whole disk: a block device (/dev/sdb, /dev/mmcblk0, /dev/loop0) or a
// disk image file. Always opened read-only.
#pragma once

#include <memory>
#include <string>

#include "storage/IStorageDev.h"

class CDiskDev : public IStorageDev {
public:
  // Opens the node or image at path. diskNumber is the enumeration's number
  // (0..31), or -1 for an image opened by the user.
  CDiskDev(const std::string& path, int diskNumber = -1);
  ~CDiskDev() override;
  CDiskDev(const CDiskDev&) = delete;
  CDiskDev& operator=(const CDiskDev&) = delete;

  bool ReadSectors(void* buffer, uint64_t firstSector, uint64_t count) override;
  uint64_t GetSectorCount() override;
  int GetDeviceType() override { return DEVICE_DISK; }
  virtual int GetBusType() { return busType_; }

  bool IsOpen() const { return fd_ >= 0; }
  bool IsImageFile() const { return isRegularFile_; }
  int GetDiskNumber() const { return diskNumber_; }
  const std::string& GetPath() const { return path_; }
  void SetBusType(int busType) { busType_ = busType; }

private:
  int fd_ = -1;
  int busType_ = 0;
  int diskNumber_;
  uint64_t sectorCount_ = 0;
  uint64_t byteLength_ = 0;
  bool isRegularFile_ = false;
  std::string path_;
};
