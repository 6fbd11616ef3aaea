// GIF images: sized by stepping over extensions and image blocks up to the
// trailer.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileGIFAnalyser : public IRawFileAnalyser {
public:
  FileGIFAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_GIF) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
};
