// A device whose sectors are bytes of an ordinary file (a disk image), for
// readers that can hand the copying to the kernel (copy_file_range).
#pragma once

#include <cstdint>

namespace qm {

class ISectorFile {
public:
  // The open file and byte offset of sectors first..first + count, when
  // they lie in the device and the device is a file; false otherwise.
  // The descriptor stays the device's; it is open for reading only.
  virtual bool SectorFile(uint64_t first, uint64_t count, int* fd, uint64_t* offset) = 0;
  virtual ~ISectorFile() = default;
};

}  // namespace qm
