// Outlook personal folders (.pst): the header gives the size by format version.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FilePSTAnalyser : public IRawFileAnalyser {
public:
  FilePSTAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_PST) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
