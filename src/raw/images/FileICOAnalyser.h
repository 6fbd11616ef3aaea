// Icons and cursors: the directory gives the size (entries follow it).
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileICOAnalyser : public IRawFileAnalyser {
public:
  FileICOAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_ICO) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
