// Ogg streams (Vorbis, Opus and FLAC audio, and Theora video typed apart):
// sized by walking the pages, each proved by its CRC, up to the page that
// ends the last of the logical streams begun at the start.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileAnalyser_ogg : public IRawFileAnalyser {
public:
  FileAnalyser_ogg() : IRawFileAnalyser(qm::FILE_TYPE_OGG) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
