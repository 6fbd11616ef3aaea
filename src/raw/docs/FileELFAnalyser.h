// ELF executables and libraries: the file ends with the last of the
// section header table, the program header table and the sections and
// segments they point at.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileELFAnalyser : public IRawFileAnalyser {
public:
  FileELFAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_ELF) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
};
