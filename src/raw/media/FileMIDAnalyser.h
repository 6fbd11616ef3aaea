// Standard MIDI files: a header chunk followed by track chunks.
#pragma once

#include "raw/RawFileAnalyser.h"

class FileMIDAnalyser : public IRawFileAnalyser {
public:
  FileMIDAnalyser() : IRawFileAnalyser(35) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
