// Compiled help (.chm): the header section gives the file size.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileCHMAnalyser : public IRawFileAnalyser {
public:
  FileCHMAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_CHM) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
