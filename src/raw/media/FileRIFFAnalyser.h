// RIFF files (WAV and broadcast WAV, AVI, WebP, animated cursors, CorelDRAW
// and others) and their 64-bit sibling RF64: the RIFF chunk gives the size,
// the form type and first chunk the kind. An AVI larger than 1 GiB goes on
// in "AVIX" RIFF chunks, each right after the one before.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileRIFFAnalyser : public IRawFileAnalyser {
public:
  FileRIFFAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_RIFF) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
};
