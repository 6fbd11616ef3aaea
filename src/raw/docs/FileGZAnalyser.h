// gzip files: the end is found by inflating each member up to its 8-byte
// trailer (whose checksum and length must match); members that follow one
// another make one file.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileGZAnalyser : public IRawFileAnalyser {
public:
  FileGZAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_GZ) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
