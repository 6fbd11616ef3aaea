// Photoshop documents and large documents (PSB): sized from the header, the section lengths and the
// image data (raw, or the row lengths of RLE data).
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FilePSDAnalyser : public IRawFileAnalyser {
public:
  FilePSDAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_PSD) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
};
