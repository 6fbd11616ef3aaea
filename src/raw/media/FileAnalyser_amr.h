// AMR narrow-band speech: sized by walking the frames.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

// CheckHeader accepts the magic with a plausible first frame header; ComputeSize steps frame by
// frame and rejects streams ending within 512 bytes.
class FileAnalyser_amr : public IRawFileAnalyser {
public:
  FileAnalyser_amr() : IRawFileAnalyser(qm::FILE_TYPE_AMR) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
