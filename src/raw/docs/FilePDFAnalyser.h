// PDF and Illustrator files: scanned to the last "%%EOF" that is followed
// by more text (incremental updates), or to the next document's start.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FilePDFAnalyser : public IRawFileAnalyser {
public:
  FilePDFAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_PDF) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
