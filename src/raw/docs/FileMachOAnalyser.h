// Apple executables, libraries and objects (Mach-O, 32 and 64 bits, either
// byte order) and universal files of several of them: a Mach-O file ends
// with the last of its load commands, segments, sections, relocations,
// symbol and string tables and link-edit data; a universal file with its
// last architecture.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileMachOAnalyser : public IRawFileAnalyser {
public:
  FileMachOAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_MACHO) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
};
