#include "storage/SectorIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "storage/IStorageDev.h"

namespace {

bool IsSectorSource(const struct stat& st) { return S_ISREG(st.st_mode) || S_ISBLK(st.st_mode); }

}  // namespace

int OpenSectorSource(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !IsSectorSource(st)) return -1;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  // The path may have been replaced between the two looks.
  if (::fstat(fd, &st) != 0 || !IsSectorSource(st)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

uint64_t PreadSectors(int fd, void* buffer, uint64_t first, uint64_t count, bool* failed) {
  *failed = false;
  // Offsets must fit off_t; nothing exists beyond that.
  constexpr uint64_t kLastAddressable = static_cast<uint64_t>(INT64_MAX) / kSectorSize;
  if (first >= kLastAddressable) return 0;
  if (count > kLastAddressable - first) count = kLastAddressable - first;
  auto* out = static_cast<unsigned char*>(buffer);
  const uint64_t want = count * kSectorSize;
  const uint64_t offset = first * kSectorSize;
  uint64_t done = 0;
  while (done < want) {
    ssize_t got = ::pread(fd, out + done, want - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      *failed = true;
      break;
    }
    if (got == 0) break;
    done += static_cast<uint64_t>(got);
  }
  uint64_t partial = done % kSectorSize;
  if (partial != 0 && !*failed) {
    // The file ends inside this sector: the rest of it reads as zeros.
    std::memset(out + done, 0, kSectorSize - partial);
    done += kSectorSize - partial;
  }
  return done / kSectorSize;
}
