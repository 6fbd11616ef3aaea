// EPS files with the binary DOS header: the header gives the size.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileEPSAnalyser : public IRawFileAnalyser {
public:
  FileEPSAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_EPS) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
