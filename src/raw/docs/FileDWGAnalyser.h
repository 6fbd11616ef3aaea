// AutoCAD drawings: sized by version, from the section locators or the
// closing sentinel.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileDWGAnalyser : public IRawFileAnalyser {
public:
  FileDWGAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_DWG) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
