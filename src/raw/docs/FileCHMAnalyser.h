// Compiled help (.chm): the header section gives the file size.
#pragma once

#include "raw/RawFileAnalyser.h"

class FileCHMAnalyser : public IRawFileAnalyser {
public:
  FileCHMAnalyser() : IRawFileAnalyser(11) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
