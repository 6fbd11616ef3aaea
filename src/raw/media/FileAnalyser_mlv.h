// Magic Lantern raw video: sized by walking its blocks.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileAnalyser_mlv : public IRawFileAnalyser {
public:
  FileAnalyser_mlv() : IRawFileAnalyser(qm::FILE_TYPE_MLV) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
