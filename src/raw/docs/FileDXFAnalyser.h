// AutoCAD DXF exchange files: text up to the "EOF" line.
#pragma once

#include "raw/RawFileAnalyser.h"

class FileDXFAnalyser : public IRawFileAnalyser {
public:
  FileDXFAnalyser() : IRawFileAnalyser(22) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
