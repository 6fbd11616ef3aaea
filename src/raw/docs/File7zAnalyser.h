// 7z archives: the start header gives the end of the next header.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class File7zAnalyser : public IRawFileAnalyser {
public:
  File7zAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_7Z) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
