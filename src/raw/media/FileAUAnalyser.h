// Sun audio (.au): the header gives data offset and length.
#pragma once

#include "raw/RawFileAnalyser.h"

class FileAUAnalyser : public IRawFileAnalyser {
public:
  FileAUAnalyser() : IRawFileAnalyser(6) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
