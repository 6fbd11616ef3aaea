// A whole disk: a block device (/dev/sdb, /dev/mmcblk0, /dev/nvme0n1,
// /dev/loop0) or a disk image file (.img, .dd, .raw, any regular file),
// which behaves exactly like a card. Always opened read-only.
//
// The size is worked out by GetSectorCount and cached; reads are checked
// against the cached size, so every read fails until GetSectorCount has run
// once (the enumeration and the read-ahead cache both ask it first). A read
// that starts at or past the end fails; one that runs past the end is cut
// and succeeds, leaving the rest of the buffer untouched. An image whose
// length is not a multiple of 512 ends with a short sector read as zeros.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

#include "storage/DiskQuery.h"
#include "storage/ISectorFile.h"
#include "storage/IStorageDev.h"
#include "storage/SectorRanges.h"

class CDiskDev : public IStorageDev, public qm::ISectorFile {
public:
  static constexpr int kMaxDiskNumber = 31;

  // Opens the node or image at path. diskNumber is the enumeration's number
  // (0..31), or -1 for an image or device the user opened by path; any other
  // number leaves the disk closed.
  CDiskDev(const std::string& path, int diskNumber = -1);
  ~CDiskDev() override;
  CDiskDev(const CDiskDev&) = delete;
  CDiskDev& operator=(const CDiskDev&) = delete;

  bool ReadSectors(void* buffer, uint64_t firstSector, uint64_t count) override;
  // 0 when closed or without geometry (no medium); the cached size is kept
  // when the geometry cannot be read.
  uint64_t GetSectorCount() override;
  int GetDeviceType() override { return DEVICE_DISK; }
  // Images only (a block device is no file to copy from), and only for
  // sectors that read as the file holds them (none of Unreadable).
  bool SectorFile(uint64_t first, uint64_t count, int* fd, uint64_t* offset) override;
  virtual int GetBusType() { return busType_; }

  // The geometry in 512-byte sectors with the media type (11 removable,
  // 12 fixed); false without a medium.
  bool GetGeometry(DiskGeometry* out);
  bool IsOpen() const { return fd_ >= 0; }
  bool IsImageFile() const { return isRegularFile_; }
  // The number when it lies in 0..32, else -1.
  int GetDiskNumber() const { return diskNumber_ >= 0 && diskNumber_ <= 32 ? diskNumber_ : -1; }
  const std::string& GetPath() const { return path_; }
  void SetBusType(int busType) { busType_ = busType; }
  // Reads touching these sectors fail, as a failing card's do: for an image
  // whose map says they were never read (the image holds zeros there, not
  // data). Set before the disk is shared between threads.
  void SetUnreadable(SectorRanges sectors) { unreadable_ = std::move(sectors); }
  const SectorRanges& Unreadable() const { return unreadable_; }

private:
  int fd_ = -1;
  int busType_ = 0;
  int diskNumber_;
  // Written by GetSectorCount, read by reads on other threads.
  std::atomic<uint64_t> sectorCount_{0};
  bool isRegularFile_ = false;
  std::string path_;
  SectorRanges unreadable_;
};
