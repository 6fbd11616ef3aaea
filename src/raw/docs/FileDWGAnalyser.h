// AutoCAD drawings: sized by version, from the section locators or the
// closing sentinel.
#pragma once

#include "raw/RawFileAnalyser.h"

class FileDWGAnalyser : public IRawFileAnalyser {
public:
  FileDWGAnalyser() : IRawFileAnalyser(21) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
