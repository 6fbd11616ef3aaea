/*
 * Writes the image through one descriptor that Open sets up: Open creates or reuses a regular file
 * and grows it to the source's size, Write puts sectors at their byte offsets and turns all-zero
 * data into punched holes, and Sync flushes the data. Write and Sync fail while no file is open.
 */
#include "storage/ImageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "storage/IStorageDev.h"

namespace qm {

namespace {

bool AllZero(const unsigned char* p, size_t n) {
  // True for an empty range; otherwise every byte must equal the first, and the first must be
  // zero, so one std::equal pass checks the whole buffer.
  return n == 0 || (p[0] == 0 && std::equal(p + 1, p + n, p));
}

}  // namespace

ImageFile::~ImageFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool ImageFile::Open(const std::string& path, uint64_t bytes) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd_ < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd_, &st) == 0;
  if (ok && !S_ISREG(st.st_mode)) {
    errno = EINVAL;
    ok = false;
  }
  // The file only ever grows here; a file already this long or longer keeps its length and its
  // data.
  if (ok && static_cast<uint64_t>(st.st_size) < bytes) ok = ::ftruncate(fd_, static_cast<off_t>(bytes)) == 0;
  if (!ok) {
    // close may change errno, so the failing call's error is saved and put back for the caller.
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    errno = error;
  }
  return ok;
}

bool ImageFile::Write(uint64_t first, const void* data, uint64_t count) {
  if (fd_ < 0) return false;
  const auto* bytes = static_cast<const unsigned char*>(data);
  const size_t size = static_cast<size_t>(count * kSectorSize);
  const off_t offset = static_cast<off_t>(first * kSectorSize);
  // A hole reads as zeros and takes no room; where holes cannot be made the
  // zeros are written.
  if (AllZero(bytes, size) &&
      ::fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, offset, static_cast<off_t>(size)) == 0) {
    return true;
  }
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pwrite(fd_, bytes + done, size - done, offset + static_cast<off_t>(done));
    // An interrupted write is tried again, and a write of zero bytes counts as a failure, so the
    // loop cannot spin forever.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool ImageFile::Sync() { return fd_ >= 0 && ::fdatasync(fd_) == 0; }

}  // namespace qm
