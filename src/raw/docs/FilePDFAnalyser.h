// PDF and Illustrator files: scanned to the last "%%EOF" that is followed
// by more text (incremental updates), or to the next document's start.
#pragma once

#include "raw/RawFileAnalyser.h"

class FilePDFAnalyser : public IRawFileAnalyser {
public:
  FilePDFAnalyser() : IRawFileAnalyser(45) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
