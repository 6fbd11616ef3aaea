// Tar archives: sized by walking the 512-byte member headers.
#pragma once

#include "raw/RawFileAnalyser.h"

class FileTARAnalyser : public IRawFileAnalyser {
public:
  FileTARAnalyser() : IRawFileAnalyser(58) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
