// A volume or any device path opened as a file: a partition node
// (/dev/sdb1), a mapped volume (/dev/mapper/...), an image of one volume,
// or the volume mounted at a folder (mount points stand where drive letters
// stand). Always opened read-only.
//
// Reads are not checked against the size: a read that starts at or past the
// end of the node fails, one that runs past it succeeds with zeros after
// the node's last sector.
#pragma once

#include <cstdint>
#include <string>

#include "storage/IStorageDev.h"

// Names the volume by the folder it is mounted at.
struct VolumeMountPoint {
  std::string path;
};

class CVolumeDevice : public IStorageDev {
public:
  CVolumeDevice() = default;
  explicit CVolumeDevice(const std::string& path) { Open(path); }
  // Opens the block device of the file system mounted exactly at the
  // folder; stays closed when nothing is mounted there or the file system
  // does not sit on a block device (tmpfs, proc, overlay).
  explicit CVolumeDevice(const VolumeMountPoint& mount);
  ~CVolumeDevice() override;
  CVolumeDevice(const CVolumeDevice&) = delete;
  CVolumeDevice& operator=(const CVolumeDevice&) = delete;

  bool ReadSectors(void* buffer, uint64_t firstSector, uint64_t count) override;
  // 0 when closed; the fixed size when one is set; otherwise the node's
  // length, asked anew each time.
  uint64_t GetSectorCount() override;
  int GetDeviceType() override { return DEVICE_VOLUME; }
  // Closes any open node first; true when the new one opened.
  virtual bool Open(const std::string& path);
  virtual bool Close();

  // 11 removable, 12 fixed, 0 when closed or unknown.
  int GetMediaType();
  // A fixed size in sectors; 0 asks the node again.
  void SetSectorCount(uint64_t sectors) { fixedSectors_ = sectors; }
  bool IsOpen() const { return fd_ >= 0; }
  // The folder the volume was opened by, or "".
  const std::string& GetMountPoint() const { return mountPoint_; }

private:
  uint64_t fixedSectors_ = 0;
  int fd_ = -1;
  std::string mountPoint_;
};
