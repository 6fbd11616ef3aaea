// DPX (Cineon) images, in either byte order: the header gives the size.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileAnalyser_dpx : public IRawFileAnalyser {
public:
  FileAnalyser_dpx() : IRawFileAnalyser(qm::FILE_TYPE_DPX) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
