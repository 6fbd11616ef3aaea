// Saving a scan to a file and reading it back (the layout is in
// ScanFileFormat.h). A saved file is written under a temporary name and
// renamed into place, so a crash never leaves half a file under the chosen
// name. A file that is not a scan, was cut short, was changed or comes from
// a newer version is refused with a sentence that says which.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scan/ScanFacts.h"
#include "storage/ByteSpan.h"

class CFileSystemNode;

namespace qm {

enum class ScanFileStatus {
  kOk,
  kCannotRead,
  kNotAScanFile,
  kNewerVersion,
  kIncomplete,
  kChecksumMismatch,
  kBadContents,
};

// The whole file: header, deflated payload and checksum.
std::vector<uint8_t> MakeScanFileBytes(const ScanFacts& facts, const CFileSystemNode* root);
// *facts and *root are set only with kOk; *version gets the file's format
// version when it has a header.
ScanFileStatus ParseScanFileBytes(ByteSpan bytes, ScanFacts* facts, std::unique_ptr<CFileSystemNode>* root,
                                  uint32_t* version = nullptr);

// False with a sentence in *error when the file cannot be written.
bool SaveScanFile(const std::string& path, const ScanFacts& facts, const CFileSystemNode* root, std::wstring* error);
// False with a sentence in *error, and *status saying why when given.
bool LoadScanFile(const std::string& path, ScanFacts* facts, std::unique_ptr<CFileSystemNode>* root,
                  std::wstring* error, ScanFileStatus* status = nullptr);

}  // namespace qm
