// Sun audio (.au): the header gives data offset and length.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileAUAnalyser : public IRawFileAnalyser {
public:
  FileAUAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_AU) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
