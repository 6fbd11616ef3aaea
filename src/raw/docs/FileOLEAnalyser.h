// Compound documents (Word, Excel, PowerPoint, Visio, Publisher, Project,
// Access projects, 3ds Max scenes): sized from the allocation table, typed
// by the names of the first directory entries.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileOLEAnalyser : public IRawFileAnalyser {
public:
  FileOLEAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_OLE) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
};
