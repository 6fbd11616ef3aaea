// ZIP archives and the documents stored as ZIP (DOCX, XLSX, PPTX, ODT,
// EPUB, JAR, APK): sized by walking the local headers (data descriptors and
// ZIP64 sizes included), the central directory and its end record; typed by
// the names of the entries. A local header inside an archive found before
// is not a new file.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/CoveredSectors.h"
#include "raw/RawFileAnalyser.h"

class FileZIPAnalyser : public IRawFileAnalyser {
public:
  FileZIPAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_ZIP) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;

private:
  CoveredSectors archive_;
};
