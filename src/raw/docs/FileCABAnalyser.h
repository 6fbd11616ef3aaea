// Microsoft cabinets: the header gives the size.
#pragma once

#include "raw/RawFileAnalyser.h"

class FileCABAnalyser : public IRawFileAnalyser {
public:
  FileCABAnalyser() : IRawFileAnalyser(9) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
