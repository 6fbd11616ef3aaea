// A bounded window over a parent device; reads stay inside the window. An
// override device (for example the decrypted view of an encrypted
// partition), when set, is read instead, with unchanged sector numbers.
#pragma once

#include <memory>

#include "storage/ISectorFile.h"
#include "storage/IStorageDev.h"

class CPartitionDevice : public IStorageDev, public qm::ISectorFile {
public:
  CPartitionDevice(IStorageDev* parent, uint64_t firstSector, uint64_t length)
      : parent_(parent), first_(firstSector), length_(length) {}

  bool ReadSectors(void* buffer, uint64_t s, uint64_t n) override {
    if (override_) return override_->ReadSectors(buffer, s, n);
    if (s >= length_ || n > length_ - s) return false;
    return parent_->ReadSectors(buffer, s + first_, n);
  }
  uint64_t GetSectorCount() override { return override_ ? override_->GetSectorCount() : length_; }
  int GetDeviceType() override { return DEVICE_PARTITION; }
  // The parent's file, when the window reads its parent and that is one.
  bool SectorFile(uint64_t s, uint64_t n, int* fd, uint64_t* offset) override {
    auto* file = dynamic_cast<qm::ISectorFile*>(parent_);
    if (override_ || !file || s >= length_ || n > length_ - s) return false;
    return file->SectorFile(s + first_, n, fd, offset);
  }

  uint64_t GetStartSector() const { return first_; }
  IStorageDev* GetParent() const { return parent_; }
  IStorageDev* GetOverrideDevice() const { return override_.get(); }
  // The owner may set it once; the window owns it from then on.
  void SetOverrideDevice(std::unique_ptr<IStorageDev> device) {
    if (!override_) override_ = std::move(device);
  }

private:
  IStorageDev* parent_;
  uint64_t first_;
  uint64_t length_;
  std::unique_ptr<IStorageDev> override_;
};
