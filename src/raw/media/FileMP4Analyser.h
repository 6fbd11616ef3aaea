// MPEG-4 and 3GPP files: recognised by their "ftyp" brand, sized by walking
// the top-level boxes that follow it.
#pragma once

#include "raw/RawFileAnalyser.h"

class FileMP4Analyser : public IRawFileAnalyser {
public:
  FileMP4Analyser() : FileMP4Analyser(41) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;

protected:
  explicit FileMP4Analyser(int32_t code) : IRawFileAnalyser(code) {}
};

// Same recognition and walk; registered for the 3GP type so that either
// selection finds both kinds, each typed by its brand.
class File3GPAnalyser : public FileMP4Analyser {
public:
  File3GPAnalyser() : FileMP4Analyser(1) {}
};
