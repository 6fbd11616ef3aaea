// The summary of one FILE record found on the disk, and how it is read.
#pragma once

#include <cstdint>
#include <memory>

#include "fs/ntfs/NTFSFileProperties.h"
#include "fs/ntfs/NtfsAttribute.h"

class FileRecordView;

struct CCommonFileRecordInfo {
  bool isDirectory = false;
  uint64_t sector = 0;                   // absolute sector of the record
  uint64_t parent = kUnknownRecord;      // parent's record number
  std::unique_ptr<CNTFSFileProperties> properties;  // owned until a tree node takes it
  uint64_t recordNumber = kUnknownRecord;
};

// Fills the directory flag, the sector, the record number (from the newer
// header layout) and the parent named by the $FILE_NAME attributes: the
// second one's when it is 5 or more, else the first one's when it is 5 or
// more. False for an invalid view.
bool ReadRecordInfo(FileRecordView& view, CCommonFileRecordInfo* out);
