// 7z archives: the start header gives the end of the next header.
#pragma once

#include "raw/RawFileAnalyser.h"

class File7zAnalyser : public IRawFileAnalyser {
public:
  File7zAnalyser() : IRawFileAnalyser(68) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
