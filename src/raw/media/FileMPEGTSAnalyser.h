// MPEG transport streams: 188-byte packets (.TS), and the 192-byte packets
// of camcorders and Blu-ray (.MTS/.M2TS), whose 4-byte time stamp comes
// before the sync byte. Sized by walking the packets to the last one whose
// sync byte stands in place. One analyser serves both types. A packet
// inside a stream found before is not a new file.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/CoveredSectors.h"
#include "raw/RawFileAnalyser.h"

class FileMPEGTSAnalyser : public IRawFileAnalyser {
public:
  explicit FileMPEGTSAnalyser(int32_t code = qm::FILE_TYPE_TS) : IRawFileAnalyser(code) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;

private:
  CoveredSectors stream_;
};
