// JSON documents (settings, flight logs, sidecars): an object or array
// opening the sector, sized by following strings and brackets to the
// closing bracket of the outermost, and the line end after it.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileJSONAnalyser : public IRawFileAnalyser {
public:
  FileJSONAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_JSON) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
};
