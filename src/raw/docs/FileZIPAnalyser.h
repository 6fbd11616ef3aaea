// ZIP archives (and documents stored as ZIP): sized by walking local
// headers, the central directory and its end record.
#pragma once

#include "raw/RawFileAnalyser.h"

class FileZIPAnalyser : public IRawFileAnalyser {
public:
  FileZIPAnalyser() : IRawFileAnalyser(67) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
