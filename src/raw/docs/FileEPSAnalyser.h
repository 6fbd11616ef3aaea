// EPS files with the binary DOS header: the header gives the size.
#pragma once

#include "raw/RawFileAnalyser.h"

class FileEPSAnalyser : public IRawFileAnalyser {
public:
  FileEPSAnalyser() : IRawFileAnalyser(24) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
