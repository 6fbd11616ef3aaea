// HTML pages in UTF-16 with a byte-order mark: sized to their closing tag.
#pragma once

#include "raw/RawFileAnalyser.h"

class FileUnicodeHTMAnalyser : public IRawFileAnalyser {
public:
  FileUnicodeHTMAnalyser() : IRawFileAnalyser(30) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
