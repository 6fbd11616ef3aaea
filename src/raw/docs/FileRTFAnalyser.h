// RTF documents: sized by matching braces.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

// Of the overrides, CheckHeader sets only the file type, and ComputeSize sets only the size, found
// by counting braces on the device.
class FileRTFAnalyser : public IRawFileAnalyser {
public:
  FileRTFAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_RTF) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
