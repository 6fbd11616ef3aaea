// Windows bitmaps: the header gives the size.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

// Overrides registration of the 'BM' signature and the header check, which sets both the file type
// and the size from the header.
class FileBMPAnalyser : public IRawFileAnalyser {
public:
  FileBMPAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_BMP) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
