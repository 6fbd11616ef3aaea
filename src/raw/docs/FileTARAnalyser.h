// Tar archives: one file from the first member header to the end-of-archive
// marker, walking the member headers; a member header inside an archive
// found before is not a new file.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/CoveredSectors.h"
#include "raw/RawFileAnalyser.h"

class FileTARAnalyser : public IRawFileAnalyser {
public:
  FileTARAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_TAR) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;

private:
  CoveredSectors archive_;
};
