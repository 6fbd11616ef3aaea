// Flash movies: the header gives the file length.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileSWFAnalyser : public IRawFileAnalyser {
public:
  FileSWFAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_SWF) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
