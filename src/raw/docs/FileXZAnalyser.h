// XZ archives: a stream header, blocks, an index and a stream footer. The
// footer is found as the first one after the header whose CRC holds, whose
// flags repeat the header's, and whose index accounts for every byte from
// the header to it.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileXZAnalyser : public IRawFileAnalyser {
public:
  FileXZAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_XZ) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
};
