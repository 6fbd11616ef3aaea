// Native FLAC audio: "fLaC", the metadata blocks (STREAMINFO first), then
// the audio frames. A frame's length is nowhere written; it ends where the
// CRC-16 over its bytes comes to zero and the next frame header (or the
// stream's last sample) follows.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileFLACAnalyser : public IRawFileAnalyser {
public:
  FileFLACAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_FLAC) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
};
