/*
 * Wraps one read-only descriptor as a sector device. The mount-point constructor finds the mounted
 * device number and its node and opens that. Open always closes the previous descriptor first.
 * Every query fails or gives 0 while fd_ is negative.
 */
#include "storage/VolumeDevice.h"

#include <unistd.h>

#include <cstring>

#include "storage/BlockSysfs.h"
#include "storage/DeviceNodeQuery.h"
#include "storage/MountInfo.h"
#include "storage/SectorIo.h"

CVolumeDevice::CVolumeDevice(const VolumeMountPoint& mount) : mountPoint_(mount.path) {
  dev_t device = 0;
  if (!FindMountedDevice(mount.path, &device)) return;
  std::string node = BlockDeviceNode(device);
  if (!node.empty()) Open(node);
}

CVolumeDevice::~CVolumeDevice() { Close(); }

bool CVolumeDevice::Open(const std::string& path) {
  Close();
  fd_ = OpenSectorSource(path);
  return fd_ >= 0;
}

bool CVolumeDevice::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  return true;
}

bool CVolumeDevice::ReadSectors(void* buffer, uint64_t firstSector, uint64_t count) {
  if (fd_ < 0) return false;
  bool failed = false;
  uint64_t read = PreadSectors(fd_, buffer, firstSector, count, &failed);
  if (failed) return false;
  // A nonzero count with nothing read is a failure, which is how a start at or past the end fails.
  if (count > 0 && read == 0) return false;
  // Past the end of the node: zeros, never what the buffer held before.
  if (read < count) {
    // Count 8 with 5 read clears the last 3 sectors.
    std::memset(static_cast<unsigned char*>(buffer) + read * kSectorSize, 0, (count - read) * kSectorSize);
  }
  return true;
}

uint64_t CVolumeDevice::GetSectorCount() {
  if (fd_ < 0) return 0;
  if (fixedSectors_ != 0) return fixedSectors_;
  CDeviceNodeQuery query(fd_);
  uint64_t bytes = 0;
  return query.QueryLength(&bytes) ? bytes / kSectorSize : 0;
}

int CVolumeDevice::GetMediaType() {
  if (fd_ < 0) return 0;
  CDeviceNodeQuery query(fd_);
  return query.MediaType();
}
