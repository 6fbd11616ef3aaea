// DjVu documents: one IFF FORM chunk.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

// The signature is matched in CheckHeader, and the size is read from the device later in
// ComputeSize.
class FileAnalyser_djv : public IRawFileAnalyser {
public:
  FileAnalyser_djv() : IRawFileAnalyser(qm::FILE_TYPE_DJV) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
