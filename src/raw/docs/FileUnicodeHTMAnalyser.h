// HTML pages in UTF-16 with a byte-order mark: sized to their closing tag.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileUnicodeHTMAnalyser : public IRawFileAnalyser {
public:
  FileUnicodeHTMAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_HTM) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
