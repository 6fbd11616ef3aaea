// Canon CRW raw images: sized by the trailer that closes the heap.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileCRWAnalyser : public IRawFileAnalyser {
public:
  FileCRWAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_CRW) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
};
