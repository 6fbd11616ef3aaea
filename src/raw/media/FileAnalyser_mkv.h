// Matroska, WebM and other EBML documents: the EBML header names the kind,
// the Segment element's size gives the length.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileAnalyser_mkv : public IRawFileAnalyser {
public:
  FileAnalyser_mkv() : IRawFileAnalyser(qm::FILE_TYPE_MKV) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
