// Flash video: sized by walking the tags, each checked against the
// previous-tag-size field that follows it.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileAnalyser_flv : public IRawFileAnalyser {
public:
  FileAnalyser_flv() : IRawFileAnalyser(qm::FILE_TYPE_FLV) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
