#include "platform/SharedMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

CSharedMemory::~CSharedMemory() { Close(); }

bool CSharedMemory::Create(const std::string& name, size_t size) {
  Close();
  // Shared-memory names outlive their processes; a name left by a crashed
  // owner is dropped so that every owner starts from a clean object. Other
  // users' mappings keep the old object alive until they go.
  ::shm_unlink(name.c_str());
  int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0 || !Map(fd, size)) {
    int err = errno;
    ::close(fd);
    ::shm_unlink(name.c_str());
    errno = err;
    return false;
  }
  ::close(fd);
  ownedName_ = name;
  return true;
}

bool CSharedMemory::Open(const std::string& name, size_t size) {
  Close();
  int fd = ::shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  if (ok && static_cast<size_t>(st.st_size) < size) {
    errno = EINVAL;
    ok = false;
  }
  ok = ok && Map(fd, size);
  int err = errno;
  ::close(fd);
  errno = err;
  return ok;
}

bool CSharedMemory::Map(int fd, size_t size) {
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) return false;
  data_ = p;
  size_ = size;
  return true;
}

void CSharedMemory::Close() {
  if (data_) ::munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
  if (!ownedName_.empty()) ::shm_unlink(ownedName_.c_str());
  ownedName_.clear();
}
