// Outlook personal folders (.pst): the header gives the size by format version.
#pragma once

#include "raw/RawFileAnalyser.h"

class FilePSTAnalyser : public IRawFileAnalyser {
public:
  FilePSTAnalyser() : IRawFileAnalyser(51) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
