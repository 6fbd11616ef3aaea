// Outlook Express folders (.dbx): the header gives the size.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileDBXAnalyser : public IRawFileAnalyser {
public:
  FileDBXAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_DBX) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
