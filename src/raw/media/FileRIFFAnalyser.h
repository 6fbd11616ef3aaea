// RIFF files (WAV, AVI, animated cursors, CorelDRAW and others): the RIFF
// chunk gives the size, the form type and first chunk the kind.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileRIFFAnalyser : public IRawFileAnalyser {
public:
  FileRIFFAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_RIFF) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
