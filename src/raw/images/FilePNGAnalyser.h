// PNG images: sized by walking the chunks up to IEND.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FilePNGAnalyser : public IRawFileAnalyser {
public:
  FilePNGAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_PNG) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
};
