// Tar archives: one file from the first member header to the end-of-archive
// marker, walking the member headers; a member header inside an archive
// found before is not a new file.
#pragma once

#include "raw/CoveredSectors.h"
#include "raw/RawFileAnalyser.h"

class FileTARAnalyser : public IRawFileAnalyser {
public:
  FileTARAnalyser() : IRawFileAnalyser(58) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;

private:
  CoveredSectors archive_;
};
