// Windows Media (ASF) files: header, data and simple index objects in turn.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileASFAnalyser : public IRawFileAnalyser {
public:
  FileASFAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_ASF) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
