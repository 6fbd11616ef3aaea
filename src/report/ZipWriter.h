// A ZIP archive writer in the common PKWARE format, over zlib's raw deflate:
// local headers, data, central directory, without ZIP64 (entries and the
// archive stay below 4 GiB). Entries are deflated, except names ending in an
// already compressed type, which are stored. Every entry carries its DOS
// time and the extended-timestamp ("UT") extra field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CZipWriter {
public:
  CZipWriter() = default;
  ~CZipWriter();
  CZipWriter(const CZipWriter&) = delete;
  CZipWriter& operator=(const CZipWriter&) = delete;

  // Creates the archive, replacing a file of that name (a link is replaced,
  // never followed). False when it cannot be made.
  bool Create(const std::string& path);
  // Adds the regular file at `sourcePath` under `entryName` (backslashes
  // become "/"), with the file's own times. False, leaving the archive as it
  // was, when the file cannot be read or the archive written.
  bool AddFile(const std::string& sourcePath, const std::string& entryName);
  // Writes the central directory and closes; false when that failed.
  bool Close();

  bool IsOpen() const { return fd_ >= 0; }

  // Whether an entry of this name is stored rather than deflated.
  static bool IsStoredName(const std::string& entryName);

private:
  struct Entry {
    std::string name;
    uint16_t method = 0;
    uint16_t flags = 0;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
    uint32_t crc = 0;
    uint32_t packedSize = 0;
    uint32_t size = 0;
    uint32_t modTime = 0;  // Unix time of the UT field
    uint32_t offset = 0;
  };

  bool Write(const void* data, size_t size);
  bool CopyData(int sourceFd, Entry& entry);
  void Abandon();

  int fd_ = -1;
  uint64_t offset_ = 0;
  std::vector<Entry> entries_;
};
