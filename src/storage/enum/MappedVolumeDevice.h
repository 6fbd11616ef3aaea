// A volume node opened read-only: a floppy drive, or the decrypted
// device-mapper view of an encrypted partition. Its size may be fixed
// below what the node reports.
#pragma once

#include <string>

#include "storage/DiskDev.h"

class CMappedVolumeDevice : public IStorageDev {
public:
  explicit CMappedVolumeDevice(const std::string& path) : node_(path) { node_.GetSectorCount(); }

  bool ReadSectors(void* buffer, uint64_t firstSector, uint64_t count) override {
    if (fixedSize_ && (firstSector >= fixedSize_ || count > fixedSize_ - firstSector)) return false;
    return node_.ReadSectors(buffer, firstSector, count);
  }
  uint64_t GetSectorCount() override { return fixedSize_ ? fixedSize_ : node_.GetSectorCount(); }
  int GetDeviceType() override { return DEVICE_VOLUME; }

  bool IsOpen() const { return node_.IsOpen(); }
  const std::string& GetPath() const { return node_.GetPath(); }
  void SetSectorCount(uint64_t sectors) { fixedSize_ = sectors; }

private:
  CDiskDev node_;
  uint64_t fixedSize_ = 0;
};
