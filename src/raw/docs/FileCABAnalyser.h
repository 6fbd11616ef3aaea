// Microsoft cabinets: the header gives the size.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

// There is no ComputeSize override, because CheckHeader already sets the size.
class FileCABAnalyser : public IRawFileAnalyser {
public:
  FileCABAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_CAB) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
