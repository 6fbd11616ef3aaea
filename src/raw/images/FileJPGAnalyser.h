// JPEG photographs, multi-picture (MPO) and stereo (JPS) ones among them:
// found by their SOI and first segment, sized by walking the segments up to
// the scan and searching the end-of-image marker; a multi-picture file
// ends with the last picture its index lists.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileJPGAnalyser : public IRawFileAnalyser {
public:
  FileJPGAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_JPG) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
};
