// Garmin FIT activity files: a 12- or 14-byte header giving the length of
// the records, the records, then a CRC-16 over everything before it.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileFITAnalyser : public IRawFileAnalyser {
public:
  FileFITAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_FIT) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
};
