// A FILE record held in memory with its extension records, through which
// attributes are looked up: first in the base record, then in each
// extension record in list order. Extension records are read from the
// device the first time a lookup reaches them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "fs/ntfs/FileRecord.h"
#include "storage/ByteSpan.h"

class IStorageDev;

class FileRecordView {
public:
  // Borrows record (length bytes); when it passes the FILE test its update
  // sequence is applied, and undone again when the view goes.
  FileRecordView(uint8_t* record, size_t length, uint64_t sector, IStorageDev* device,
                 const std::vector<uint64_t>& extensionSectors = {});
  // Owns the bytes.
  FileRecordView(std::vector<uint8_t> record, uint64_t sector, IStorageDev* device,
                 const std::vector<uint64_t>& extensionSectors = {});
  ~FileRecordView();
  FileRecordView(const FileRecordView&) = delete;
  FileRecordView& operator=(const FileRecordView&) = delete;

  bool IsValid() const { return valid_; }
  ByteSpan Record() const { return ByteSpan(record_, length_); }
  uint64_t Sector() const { return sector_; }
  FileRecordHeader Header() const { return ReadFileRecordHeader(Record()); }

  struct Found {
    ByteSpan attribute;
    size_t offset = 0;          // within the record that holds it
    uint64_t recordSector = 0;  // of that record
  };
  // The index-th attribute of the type across the base record and then the
  // extension records; false for an invalid view.
  bool FindAttribute(uint32_t type, int index, Found* out);

  // Extension records learnt after construction (from the attribute list).
  void AddExtensionSectors(const std::vector<uint64_t>& sectors);

private:
  struct Extension {
    uint64_t sector = 0;
    bool loaded = false;
    bool valid = false;
    std::array<uint8_t, kFileRecordBytes> bytes{};
  };

  void Init(const std::vector<uint64_t>& extensionSectors);
  bool Load(Extension* e);

  std::vector<uint8_t> owned_;
  uint8_t* record_;
  size_t length_;
  uint64_t sector_;
  IStorageDev* device_;
  bool valid_ = false;
  bool fixed_ = false;
  std::vector<std::unique_ptr<Extension>> extensions_;
};
