// Outlook Express folders (.dbx): the header gives the size.
#pragma once

#include "raw/RawFileAnalyser.h"

class FileDBXAnalyser : public IRawFileAnalyser {
public:
  FileDBXAnalyser() : IRawFileAnalyser(18) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
