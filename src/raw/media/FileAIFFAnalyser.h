// AIFF and AIFC audio: an IFF "FORM" chunk whose big-endian size covers the
// whole file, its common chunk ("COMM", after "FVER" in AIFC) among the
// first.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileAIFFAnalyser : public IRawFileAnalyser {
public:
  FileAIFFAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_AIF) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
