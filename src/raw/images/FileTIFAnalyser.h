// TIFF images in either byte order: sized from their strips and the
// directories and values that follow them.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileTIFAnalyser : public IRawFileAnalyser {
public:
  FileTIFAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_TIF) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
};

class ByteWindowReader;

// The size of the TIFF the reader starts with: the larger of the sum of
// its first IFD's strips, the end of its last strip, and the end of all
// data its IFD tree refers to. False when the first IFD does not lie within
// the largest carved size or has more than 512 entries.
bool PlainTiffSize(ByteWindowReader& reader, bool bigEndian, uint64_t* size);
