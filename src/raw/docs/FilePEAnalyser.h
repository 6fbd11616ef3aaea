// Windows executables and libraries (PE): the file ends with the last of
// its headers, its sections' raw data, its COFF symbol and string tables
// and the certificate table, which signed files append as an overlay.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FilePEAnalyser : public IRawFileAnalyser {
public:
  FilePEAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_EXE) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
};
