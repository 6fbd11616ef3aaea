// ISO 9660 images: found by their primary volume descriptor, which stands
// 32 KiB into the image (the system area before it is mostly zeros, which
// no signature matches). The descriptor's volume space size gives the end.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileISOAnalyser : public IRawFileAnalyser {
public:
  FileISOAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_ISO) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
