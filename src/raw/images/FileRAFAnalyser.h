// Fujifilm RAF raw images: a header naming the offsets and lengths of the
// embedded JPEG, the CFA header and the CFA data; the file ends where the
// furthest of them ends.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileRAFAnalyser : public IRawFileAnalyser {
public:
  FileRAFAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_RAF) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
