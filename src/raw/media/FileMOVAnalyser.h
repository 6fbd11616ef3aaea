// QuickTime movies: sized by walking the top-level atoms, 64-bit sizes
// included.
#pragma once

#include "raw/RawFileAnalyser.h"

class FileMOVAnalyser : public IRawFileAnalyser {
public:
  FileMOVAnalyser() : IRawFileAnalyser(39) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
