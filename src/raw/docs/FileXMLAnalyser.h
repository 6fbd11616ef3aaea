// XML documents and SVG drawings (property lists have their own analyser):
// found by the XML declaration or the svg element, typed by the root
// element, ending with the line of the root's closing tag, or where the
// text stops when that tag never comes.
#pragma once

#include "fs/FileTypeCode.h"
#include "raw/RawFileAnalyser.h"

class FileXMLAnalyser : public IRawFileAnalyser {
public:
  FileXMLAnalyser() : IRawFileAnalyser(qm::FILE_TYPE_XML) {}
  void RegisterSignatures(std::vector<SignatureEntry>& list) override;
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) override;
  int ComputeSize(CRawFileInfo* record, IStorageDev* device) override;
};
