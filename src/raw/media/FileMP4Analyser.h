// ISO base media files: MP4, QuickTime, 3GP, HEIC, HEIF, AVIF and Canon
// CR3, typed by the brands of their "ftyp" box (QuickTime movies without
// one by a leading "moov" or "mdat"), sized by walking the top-level boxes.
// One analyser serves every one of these types, whichever of them is
// selected first. A box header inside a file found before is not a new
// file.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/CoveredSectors.h"
#include "raw/RawFileAnalyser.h"

class FileMP4Analyser : public IRawFileAnalyser {
public:
  explicit FileMP4Analyser(int32_t code = qm::FILE_TYPE_MP4) : IRawFileAnalyser(code) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;

private:
  CoveredSectors file_;
};
