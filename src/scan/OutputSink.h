// Where recovered bytes go: a file, or a memory buffer of fixed capacity.
// Files are never reached through a symbolic link as their last component.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum OutputSinkMode {
  SINK_READ_EXISTING = 0,
  SINK_WRITE_EXISTING = 1,
  SINK_READ_WRITE_EXISTING = 2,
  SINK_CREATE_OR_TRUNCATE = 3,
  SINK_OPEN_OR_CREATE = 4,
  SINK_MEMORY = 5,
};

class OutputSink {
public:
  OutputSink() = default;
  ~OutputSink() { Close(); }
  OutputSink(const OutputSink&) = delete;
  OutputSink& operator=(const OutputSink&) = delete;

  // File modes 0 to 4, by path or relative to an open folder.
  bool Open(const std::string& path, int mode);
  bool OpenAt(int folderFd, const std::string& name, int mode);
  // Takes over a descriptor already open for writing.
  void Adopt(int fd);
  // Mode 5; false when the capacity cannot be reserved.
  bool OpenMemory(uint64_t capacity);

  // All or nothing: a file write succeeds only when every byte was written,
  // a memory write only when the whole piece fits.
  bool Write(const void* data, size_t length);
  bool WriteZeros(uint64_t length);
  // Copies up to length bytes of the file fd from offset to the end of a
  // file sink inside the kernel (copy_file_range), without the bytes
  // passing through this process. The count copied (short at the source's
  // end or where it failed), or -1 with errno when nothing could be copied;
  // neither is remembered as the sink's error, the caller may write the
  // bytes instead.
  int64_t CopyFrom(int fd, uint64_t offset, uint64_t length);
  // Takes back the last length bytes written to a file sink, so that they
  // are written again.
  bool Unwrite(uint64_t length);
  // Reads from the current position of a file sink; the count read, or -1.
  long Read(void* buffer, size_t length);
  void Close();
  // Closes a file sink and says whether everything written reached the
  // file system (some report a full target only here).
  bool Finish();
  // errno of the last failed write or finish, 0 when none failed.
  int Error() const { return error_; }

  bool IsOpen() const { return fd_ >= 0 || isMemory_; }
  int Fd() const { return fd_; }
  uint64_t Written() const { return written_; }
  std::vector<uint8_t> TakeBuffer() { return std::move(buffer_); }

private:
  int fd_ = -1;
  bool isMemory_ = false;
  uint64_t capacity_ = 0;
  uint64_t written_ = 0;
  int error_ = 0;
  std::vector<uint8_t> buffer_;
};
