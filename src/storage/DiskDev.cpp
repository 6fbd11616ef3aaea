#include "storage/DiskDev.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

CDiskDev::CDiskDev(const std::string& path, int diskNumber) : diskNumber_(diskNumber), path_(path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return;
  struct stat st {};
  if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) isRegularFile_ = true;
}

CDiskDev::~CDiskDev() {
  if (fd_ >= 0) ::close(fd_);
}

uint64_t CDiskDev::GetSectorCount() {
  if (fd_ < 0) return 0;
  if (isRegularFile_) {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return 0;
    byteLength_ = static_cast<uint64_t>(st.st_size);
    // A partial last sector counts; it reads zero-padded.
    sectorCount_ = (byteLength_ + kSectorSize - 1) / kSectorSize;
    return sectorCount_;
  }
  uint64_t bytes = 0;
  if (::ioctl(fd_, BLKGETSIZE64, &bytes) != 0) return 0;
  byteLength_ = bytes;
  sectorCount_ = bytes / kSectorSize;
  return sectorCount_;
}

bool CDiskDev::ReadSectors(void* buffer, uint64_t firstSector, uint64_t count) {
  if (firstSector >= sectorCount_) return false;
  if (count > sectorCount_ - firstSector) count = sectorCount_ - firstSector;
  if (fd_ < 0) return false;
  auto* out = static_cast<unsigned char*>(buffer);
  uint64_t want = count * kSectorSize;
  uint64_t offset = firstSector * kSectorSize;
  uint64_t done = 0;
  while (done < want) {
    ssize_t got = ::pread(fd_, out + done, want - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) break;
    done += static_cast<uint64_t>(got);
  }
  if (done == want) return true;
  // Only the tail of an image whose length is not a multiple of 512 may be
  // short; it reads as zeros.
  if (offset + done == byteLength_ && want - done < kSectorSize) {
    std::memset(out + done, 0, want - done);
    return true;
  }
  return false;
}
