// The image being written: a regular file as large as the source, holding
// the source's data where it was read and holes (zeros) everywhere else.
#pragma once

#include <cstdint>
#include <string>

namespace qm {

class ImageFile {
public:
  ImageFile() = default;
  ~ImageFile();
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;

  // Opens path for writing, creating it when missing, and makes it bytes
  // long when it is shorter; what it holds stays. False (errno set) when
  // it cannot be opened or sized, or is not a regular file.
  bool Open(const std::string& path, uint64_t bytes);
  bool IsOpen() const { return fd_ >= 0; }

  // Writes count sectors at sector first. All-zero data becomes a hole.
  bool Write(uint64_t first, const void* data, uint64_t count);
  // Flushes what was written to the disk.
  bool Sync();

private:
  int fd_ = -1;
};

}  // namespace qm
