// Fruity Loops projects: the data chunk's length gives the size.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileAnalyser_flp : public IRawFileAnalyser {
public:
  FileAnalyser_flp() : IRawFileAnalyser(qm::FILE_TYPE_FLP) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
