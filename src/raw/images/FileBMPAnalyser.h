// Windows bitmaps: the header gives the size.
#pragma once

#include "raw/RawFileAnalyser.h"

class FileBMPAnalyser : public IRawFileAnalyser {
public:
  FileBMPAnalyser() : IRawFileAnalyser(8) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
