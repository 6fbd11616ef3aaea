// Ogg streams (audio, and Theora video typed apart): sized by walking the
// pages.
#pragma once

#include "raw/RawFileAnalyser.h"

class FileAnalyser_ogg : public IRawFileAnalyser {
public:
  FileAnalyser_ogg() : IRawFileAnalyser(74) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
