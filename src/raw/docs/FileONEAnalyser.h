// OneNote sections: recognised by their GUID, given a fixed size.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileONEAnalyser : public IRawFileAnalyser {
public:
  FileONEAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_ONE) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
