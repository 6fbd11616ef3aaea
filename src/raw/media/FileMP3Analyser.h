// MP3 files that begin with an ID3 version 2.2, 2.3 or 2.4 tag: sized by
// walking the MPEG audio frames after the tag, then an ID3 version 1 tag
// when one follows the last frame.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileMP3Analyser : public IRawFileAnalyser {
public:
  FileMP3Analyser() : IRawFileAnalyser(qm::FILE_TYPE_MP3) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
