/*
 * Holds one open descriptor for a disk node or image and serves it through CDeviceNodeQuery for
 * geometry and size and PreadSectors for reads. GetSectorCount must run first, because both
 * ReadSectors and SectorFile check against the count it stores. Any request that touches a sector
 * in the unreadable set fails.
 */
#include "storage/DiskDev.h"

#include <sys/stat.h>
#include <unistd.h>

#include "storage/DeviceNodeQuery.h"
#include "storage/SectorIo.h"

CDiskDev::CDiskDev(const std::string& path, int diskNumber) : diskNumber_(diskNumber), path_(path) {
  // An out-of-range number returns before opening, so fd_ stays -1 and every later call fails.
  if (diskNumber < -1 || diskNumber > kMaxDiskNumber) return;
  fd_ = OpenSectorSource(path);
  if (fd_ < 0) return;
  struct stat st {};
  isRegularFile_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
}

CDiskDev::~CDiskDev() {
  if (fd_ >= 0) ::close(fd_);
}

bool CDiskDev::GetGeometry(DiskGeometry* out) {
  if (fd_ < 0) return false;
  CDeviceNodeQuery query(fd_);
  return query.QueryGeometry(out);
}

uint64_t CDiskDev::GetSectorCount() {
  if (fd_ < 0) return 0;
  CDeviceNodeQuery query(fd_);
  uint64_t sectors = ChooseDiskSectorCount(query);
  // A zero count leaves the earlier cached value in place.
  if (sectors == 0) return 0;
  sectorCount_.store(sectors, std::memory_order_relaxed);
  return sectors;
}

bool CDiskDev::ReadSectors(void* buffer, uint64_t firstSector, uint64_t count) {
  const uint64_t size = sectorCount_.load(std::memory_order_relaxed);
  if (firstSector >= size) return false;
  // Example: with 1000 sectors, a read of 10 from sector 995 is cut to 5.
  if (count > size - firstSector) count = size - firstSector;
  if (fd_ < 0) return false;
  if (!unreadable_.Empty() && unreadable_.CountIn(firstSector, count) != 0) return false;
  bool failed = false;
  // Success needs every requested sector and no failure flagged along the way.
  return PreadSectors(fd_, buffer, firstSector, count, &failed) == count && !failed;
}

bool CDiskDev::SectorFile(uint64_t first, uint64_t count, int* fd, uint64_t* offset) {
  const uint64_t size = sectorCount_.load(std::memory_order_relaxed);
  // Unlike ReadSectors, a range that runs past the end is refused rather than cut.
  if (fd_ < 0 || !isRegularFile_ || first >= size || count > size - first) return false;
  // Sectors the image's map never rescued are unreadable, whatever the file holds there.
  if (!unreadable_.Empty() && unreadable_.CountIn(first, count) != 0) return false;
  *fd = fd_;
  *offset = first * kSectorSize;
  return true;
}
