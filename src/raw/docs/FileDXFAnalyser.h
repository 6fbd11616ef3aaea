// AutoCAD DXF exchange files: text up to the "EOF" line.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileDXFAnalyser : public IRawFileAnalyser {
public:
  FileDXFAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_DXF) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
