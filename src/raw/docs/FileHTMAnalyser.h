// HTML pages in an 8-bit encoding: sized to their closing tag.
#pragma once

#include "raw/RawFileAnalyser.h"

class FileHTMAnalyser : public IRawFileAnalyser {
public:
  FileHTMAnalyser() : IRawFileAnalyser(30) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
