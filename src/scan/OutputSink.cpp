/*
 * A byte sink that either writes through a file descriptor or appends to a vector bounded by a
 * reserved capacity. Every open method calls Close first, so switching targets leaks no
 * descriptor. Write dispatches on isMemory_. CopyFrom, Unwrite and Read act only on a file sink.
 * Finish closes a file sink and reports close's error. written_ counts the bytes accepted in
 * either mode, and error_ keeps the last failure's errno; neither is reset by Close or by
 * reopening.
 */
#include "scan/OutputSink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <new>

namespace {

// SINK_MEMORY and unknown modes map to -1, which OpenAt rejects. O_NOFOLLOW fails the open when
// the last component is a symbolic link.
int OpenFlags(int mode) {
  const int common = O_CLOEXEC | O_NOFOLLOW;
  switch (mode) {
    case SINK_READ_EXISTING: return common | O_RDONLY;
    case SINK_WRITE_EXISTING: return common | O_WRONLY;
    case SINK_READ_WRITE_EXISTING: return common | O_RDWR;
    case SINK_CREATE_OR_TRUNCATE: return common | O_RDWR | O_CREAT | O_TRUNC;
    case SINK_OPEN_OR_CREATE: return common | O_RDWR | O_CREAT;
    default: return -1;
  }
}

}  // namespace

bool OutputSink::Open(const std::string& path, int mode) { return OpenAt(AT_FDCWD, path, mode); }

bool OutputSink::OpenAt(int folderFd, const std::string& name, int mode) {
  Close();
  int flags = OpenFlags(mode);
  if (flags < 0) return false;
  int fd;
  do {
    // Mode 0666 matters only with O_CREAT and is narrowed by the process umask.
    fd = openat(folderFd, name.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  fd_ = fd;
  return true;
}

void OutputSink::Adopt(int fd) {
  Close();
  fd_ = fd;
}

bool OutputSink::OpenMemory(uint64_t capacity) {
  Close();
  // Memory reads serve previews and thumbnails; a size read from a damaged
  // record can be anything, so sizes no preview needs are refused up front
  // rather than left to the allocator.
  constexpr uint64_t kMaxMemoryCapacity = 1ull << 30;
  // The limit is 1 GiB.
  if (capacity > kMaxMemoryCapacity) return false;
  try {
    buffer_.clear();
    // reserve may throw length_error or bad_alloc, and both are caught as std::exception.
    buffer_.reserve(static_cast<size_t>(capacity));
  } catch (const std::exception&) {
    return false;
  }
  isMemory_ = true;
  capacity_ = capacity;
  return true;
}

bool OutputSink::Write(const void* data, size_t length) {
  if (isMemory_) {
    // The buffer never exceeds capacity_, so this subtraction cannot wrap. With capacity 100 and
    // 60 bytes held, a 41-byte write is refused.
    if (length > capacity_ - buffer_.size()) {
      error_ = ENOSPC;
      return false;
    }
    const auto* p = static_cast<const uint8_t*>(data);
    buffer_.insert(buffer_.end(), p, p + length);
    written_ += length;
    return true;
  }
  if (fd_ < 0) return false;
  const auto* p = static_cast<const uint8_t*>(data);
  size_t left = length;
  while (left > 0) {
    ssize_t n = write(fd_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing means the file system is full.
      error_ = n < 0 ? errno : ENOSPC;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
    written_ += static_cast<uint64_t>(n);
  }
  return true;
}

bool OutputSink::WriteZeros(uint64_t length) {
  // Zeros go out from a static 64 KiB block. For example, 150000 bytes are written as 65536, 65536
  // and 18928.
  static const uint8_t kZeros[65536] = {};
  while (length > 0) {
    size_t piece = length < sizeof kZeros ? static_cast<size_t>(length) : sizeof kZeros;
    if (!Write(kZeros, piece)) return false;
    length -= piece;
  }
  return true;
}

int64_t OutputSink::CopyFrom(int fd, uint64_t offset, uint64_t length) {
  if (fd_ < 0) {
    errno = EBADF;
    return -1;
  }
  uint64_t done = 0;
  while (done < length) {
    // The source offset advances explicitly. A null destination offset makes the copy use and
    // advance the sink's own file position.
    loff_t from = static_cast<loff_t>(offset + done);
    const ssize_t n = copy_file_range(fd, &from, fd_, nullptr, static_cast<size_t>(length - done), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A return of 0 means the source has ended. An error after some progress returns the partial
      // count, with errno left as the failure set it.
      if (done > 0 || n == 0) break;
      return -1;
    }
    done += static_cast<uint64_t>(n);
  }
  written_ += done;
  return static_cast<int64_t>(done);
}

bool OutputSink::Unwrite(uint64_t length) {
  if (fd_ < 0 || length > written_) return false;
  // This only moves the file position back. The old bytes stay in the file until they are
  // overwritten, and written_ is lowered to match.
  if (lseek(fd_, -static_cast<off_t>(length), SEEK_CUR) < 0) return false;
  written_ -= length;
  return true;
}

long OutputSink::Read(void* buffer, size_t length) {
  if (fd_ < 0) return -1;
  ssize_t n;
  do {
    n = read(fd_, buffer, length);
  } while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
}

bool OutputSink::Finish() {
  if (isMemory_ || fd_ < 0) {
    Close();
    return true;
  }
  const int fd = fd_;
  fd_ = -1;
  // fd_ is cleared before close so the descriptor is never closed twice. EINTR from close counts
  // as success.
  if (close(fd) != 0 && errno != EINTR) {
    error_ = errno;
    return false;
  }
  return true;
}

void OutputSink::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  // buffer_ is kept, so TakeBuffer still returns memory contents after Close.
  isMemory_ = false;
}
