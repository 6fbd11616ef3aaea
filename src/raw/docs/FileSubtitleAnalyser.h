// Subtitle text: SubRip (.srt, which drones write beside each clip with the
// flight data of every frame) and WebVTT. Both are blocks of lines split by
// blank lines; the file ends after the last block that reads as a cue.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileSubtitleAnalyser : public IRawFileAnalyser {
public:
  FileSubtitleAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_SRT) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
};
