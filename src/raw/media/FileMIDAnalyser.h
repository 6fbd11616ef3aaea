// Standard MIDI files: a header chunk followed by track chunks.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileMIDAnalyser : public IRawFileAnalyser {
public:
  FileMIDAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_MID) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
