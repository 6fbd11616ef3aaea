// Magic Lantern raw video: sized by walking its blocks.
#pragma once

#include "raw/RawFileAnalyser.h"

class FileAnalyser_mlv : public IRawFileAnalyser {
public:
  FileAnalyser_mlv() : IRawFileAnalyser(80) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
