// An open-ended window: sector s reads sector first + s of the parent.
#pragma once

#include "storage/IStorageDev.h"

class CVolumeDev : public IStorageDev {
public:
  CVolumeDev(IStorageDev* parent, uint64_t firstSector) : parent_(parent), first_(firstSector) {}

  bool ReadSectors(void* buffer, uint64_t firstSector, uint64_t count) override {
    // Refuses a start that would overflow 64 bits once shifted; the count is passed on as it is,
    // so the parent decides what a read past its end does.
    if (firstSector > UINT64_MAX - first_) return false;
    return parent_->ReadSectors(buffer, firstSector + first_, count);
  }
  uint64_t GetSectorCount() override {
    // A parent smaller than the offset gives 0 rather than wrapping: first 2,048 on a 1,000-sector
    // parent gives 0.
    uint64_t total = parent_->GetSectorCount();
    return total > first_ ? total - first_ : 0;
  }
  int GetDeviceType() override { return DEVICE_VOLUME; }

  IStorageDev* GetParent() const { return parent_; }
  uint64_t GetStartSector() const { return first_; }

private:
  IStorageDev* parent_;
  uint64_t first_;
};
