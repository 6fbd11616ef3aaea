// Zstandard archives: one frame, its header, then blocks (each with a
// three-byte header giving its kind and length) up to the last, then the
// content checksum when the header announces one.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileZstdAnalyser : public IRawFileAnalyser {
public:
  FileZstdAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_ZST) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
};
