// Enhanced metafiles: the header record gives the size.
#pragma once

#include "raw/RawFileAnalyser.h"

class FileEMFAnalyser : public IRawFileAnalyser {
public:
  FileEMFAnalyser() : IRawFileAnalyser(23) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
