// Jet databases (.mdb): sized by walking 2 KiB pages while their type byte
// is plausible.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileMDBAnalyser : public IRawFileAnalyser {
public:
  FileMDBAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_MDB) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
