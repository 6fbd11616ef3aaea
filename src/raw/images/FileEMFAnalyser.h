// Enhanced metafiles: the header record gives the size.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileEMFAnalyser : public IRawFileAnalyser {
public:
  FileEMFAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_EMF) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
