#include "raw/AnalyserFamilies.h"

#include <algorithm>

#include "raw/docs/File7zAnalyser.h"
#include "raw/docs/FileAnalyser_djv.h"
#include "raw/docs/FileCABAnalyser.h"
#include "raw/docs/FileCHMAnalyser.h"
#include "raw/docs/FileDBXAnalyser.h"
#include "raw/docs/FileDWGAnalyser.h"
#include "raw/docs/FileDXFAnalyser.h"
#include "raw/docs/FileEPSAnalyser.h"
#include "raw/docs/FileFH11Analyser.h"
#include "raw/docs/FileGZAnalyser.h"
#include "raw/docs/FileHTMAnalyser.h"
#include "raw/docs/FileLowDocAnalyser.h"
#include "raw/docs/FileMDBAnalyser.h"
#include "raw/docs/FileOLEAnalyser.h"
#include "raw/docs/FileONEAnalyser.h"
#include "raw/docs/FilePDFAnalyser.h"
#include "raw/docs/FilePSTAnalyser.h"
#include "raw/docs/FileRARAnalyser.h"
#include "raw/docs/FileRTFAnalyser.h"
#include "raw/docs/FileTARAnalyser.h"
#include "raw/docs/FileUnicodeHTMAnalyser.h"
#include "raw/docs/FileZIPAnalyser.h"

void CreateDocumentAnalysers(int32_t code, AnalyserList& out) {
  switch (code) {
    // Access projects are compound files, so the compound-file analyser
    // finds them.
    case 2: case 34: case 38: case 42: case 43: case 47: case 48: case 52: case 56: case 61: case 63:
    case 64: case 66:
      out.push_back(std::make_unique<FileOLEAnalyser>());
      break;
    case 20:
      // Word files are compound files, and early ones have an analyser of
      // their own, whichever compound-file type came first.
      if (std::none_of(out.begin(), out.end(), [](const auto& a) { return a->GetType() == 43; }))
        out.push_back(std::make_unique<FileOLEAnalyser>());
      out.push_back(std::make_unique<FileLowDocAnalyser>());
      break;
    case 44: out.push_back(std::make_unique<FileONEAnalyser>()); break;
    case 4: case 45: out.push_back(std::make_unique<FilePDFAnalyser>()); break;
    case 9: out.push_back(std::make_unique<FileCABAnalyser>()); break;
    case 11: out.push_back(std::make_unique<FileCHMAnalyser>()); break;
    case 18: out.push_back(std::make_unique<FileDBXAnalyser>()); break;
    case 21: out.push_back(std::make_unique<FileDWGAnalyser>()); break;
    case 22: out.push_back(std::make_unique<FileDXFAnalyser>()); break;
    case 24: out.push_back(std::make_unique<FileEPSAnalyser>()); break;
    case 26: out.push_back(std::make_unique<FileFH11Analyser>()); break;
    case 28: out.push_back(std::make_unique<FileGZAnalyser>()); break;
    case 30:
      out.push_back(std::make_unique<FileHTMAnalyser>());
      out.push_back(std::make_unique<FileUnicodeHTMAnalyser>());
      break;
    case 36: out.push_back(std::make_unique<FileMDBAnalyser>()); break;
    case 51: out.push_back(std::make_unique<FilePSTAnalyser>()); break;
    case 53: out.push_back(std::make_unique<FileRARAnalyser>()); break;
    case 55: out.push_back(std::make_unique<FileRTFAnalyser>()); break;
    case 58: out.push_back(std::make_unique<FileTARAnalyser>()); break;
    case 67: case 87: case 88: case 98: case 99: case 100: case 101: case 102:
      out.push_back(std::make_unique<FileZIPAnalyser>());
      break;
    case 68: out.push_back(std::make_unique<File7zAnalyser>()); break;
    case 82: out.push_back(std::make_unique<FileAnalyser_djv>()); break;
    default: break;
  }
}
