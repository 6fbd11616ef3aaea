// FreeHand 11 drawings: sized to the end marker of their trailer.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileFH11Analyser : public IRawFileAnalyser {
public:
  FileFH11Analyser() : IRawFileAnalyser(qm::FILE_TYPE_FH11) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
