// RAR archives (1.5 to 4.x layout): sized by walking the blocks.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileRARAnalyser : public IRawFileAnalyser {
public:
  FileRARAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_RAR) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
