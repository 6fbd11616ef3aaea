// Word files older than the compound format: the header gives the size.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileLowDocAnalyser : public IRawFileAnalyser {
public:
  FileLowDocAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_DOC) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
