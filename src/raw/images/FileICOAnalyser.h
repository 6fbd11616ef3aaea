// Icons and cursors: the directory gives the size (entries follow it).
#pragma once

#include "raw/RawFileAnalyser.h"

class FileICOAnalyser : public IRawFileAnalyser {
public:
  FileICOAnalyser() : IRawFileAnalyser(31) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
