// A named POSIX shared-memory object mapped read-write into this process.
#pragma once

#include <cstddef>
#include <string>

class CSharedMemory {
public:
  CSharedMemory() = default;
  ~CSharedMemory();
  CSharedMemory(const CSharedMemory&) = delete;
  CSharedMemory& operator=(const CSharedMemory&) = delete;

  // Makes a fresh, zero-filled object of `size` bytes, replacing one left
  // behind by a process that died; the object is removed when this owner
  // goes. `name` is a shm_open name ("/..."). False on failure (errno set).
  bool Create(const std::string& name, size_t size);
  // Maps an existing object, which must hold at least `size` bytes.
  bool Open(const std::string& name, size_t size);
  void Close();

  void* Data() const { return data_; }
  size_t Size() const { return size_; }
  bool IsOpen() const { return data_ != nullptr; }

private:
  bool Map(int fd, size_t size);

  void* data_ = nullptr;
  size_t size_ = 0;
  std::string ownedName_;  // set when this object created the name
};
