// HTML pages in an 8-bit encoding: sized to their closing tag and the line
// end after it, or to where their text ends when the tag never comes.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileHTMAnalyser : public IRawFileAnalyser {
public:
  FileHTMAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_HTM) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
