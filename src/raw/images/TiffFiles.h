// TIFF-based camera raw images: Canon CR2, DNG, Sony ARW and SR2, Nikon
// NEF, Pentax PEF, Olympus ORF and Panasonic RW2. The type follows the
// file's own marks (DNGVersion tag, the CR2, ORF and RW2 headers) and
// otherwise its camera maker; a TIFF that names no known maker is a plain
// TIFF. The size covers everything the IFD tree refers to. One analyser
// serves every one of these types, whichever of them is selected first.
#pragma once

#include "raw/RawFileAnalyser.h"

class ByteWindowReader;

class TiffFiles : public IRawFileAnalyser {
public:
  explicit TiffFiles(int32_t code) : IRawFileAnalyser(code) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
};
