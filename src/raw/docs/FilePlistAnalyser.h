// Apple property lists (photo edit files, settings): binary ones end with
// a 32-byte trailer that points back at the offset table just before it;
// XML ones end with the line of their closing "</plist>" tag.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FilePlistAnalyser : public IRawFileAnalyser {
public:
  FilePlistAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_PLIST) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
};
