// gzip files: the end cannot be told without inflating, so the carve takes
// the largest size allowed.
#pragma once

#include "raw/RawFileAnalyser.h"

class FileGZAnalyser : public IRawFileAnalyser {
public:
  FileGZAnalyser() : IRawFileAnalyser(28) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
