// TIFF-based camera raw images, one analyser per type: Canon CR2 (69),
// DNG (70), Sony ARW (71) and SR2 (72). The type follows the camera maker
// recorded in the file; the size covers everything its IFD tree refers to.
#pragma once

#include "raw/RawFileAnalyser.h"

class TiffFiles : public IRawFileAnalyser {
public:
  explicit TiffFiles(int32_t code) : IRawFileAnalyser(code) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;

private:
  int32_t TypeByMaker(const uint8_t* head, size_t length) const;
};
