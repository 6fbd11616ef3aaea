/*
 * Maps a file type code to the raw analysers that can find and size files of that type, appending
 * a new instance of each to out. Codes that share a container format share one analyser:
 * compound-file types go to the OLE analyser, ZIP-based packages to the ZIP analyser, and XML and
 * SVG to the XML analyser. Codes not listed add nothing.
 */
#include "raw/AnalyserFamilies.h"

#include <algorithm>

#include "fs/FileTypeCode.h"
#include "raw/docs/File7zAnalyser.h"
#include "raw/docs/FileAnalyser_djv.h"
#include "raw/docs/FileCABAnalyser.h"
#include "raw/docs/FileCHMAnalyser.h"
#include "raw/docs/FileDBXAnalyser.h"
#include "raw/docs/FileDWGAnalyser.h"
#include "raw/docs/FileDXFAnalyser.h"
#include "raw/docs/FileELFAnalyser.h"
#include "raw/docs/FileEPSAnalyser.h"
#include "raw/docs/FileFH11Analyser.h"
#include "raw/docs/FileFITAnalyser.h"
#include "raw/docs/FileGZAnalyser.h"
#include "raw/docs/FileHTMAnalyser.h"
#include "raw/docs/FileISOAnalyser.h"
#include "raw/docs/FileJSONAnalyser.h"
#include "raw/docs/FileLowDocAnalyser.h"
#include "raw/docs/FileMachOAnalyser.h"
#include "raw/docs/FileMDBAnalyser.h"
#include "raw/docs/FileOLEAnalyser.h"
#include "raw/docs/FileONEAnalyser.h"
#include "raw/docs/FilePDFAnalyser.h"
#include "raw/docs/FilePEAnalyser.h"
#include "raw/docs/FilePSTAnalyser.h"
#include "raw/docs/FilePlistAnalyser.h"
#include "raw/docs/FileRARAnalyser.h"
#include "raw/docs/FileRTFAnalyser.h"
#include "raw/docs/FileSubtitleAnalyser.h"
#include "raw/docs/FileTARAnalyser.h"
#include "raw/docs/FileUnicodeHTMAnalyser.h"
#include "raw/docs/FileXMLAnalyser.h"
#include "raw/docs/FileXZAnalyser.h"
#include "raw/docs/FileZIPAnalyser.h"
#include "raw/docs/FileZstdAnalyser.h"

// out may already hold analysers from other codes; entries are only ever appended, never removed.
void CreateDocumentAnalysers(int32_t code, AnalyserList& out) {
  switch (code) {
    // Access projects are compound files, so the compound-file analyser
    // finds them.
    case qm::FILE_TYPE_ADP: case qm::FILE_TYPE_MAX: case qm::FILE_TYPE_OLE_UNKNOWN: case qm::FILE_TYPE_MPP:
    case qm::FILE_TYPE_OLE: case qm::FILE_TYPE_PPT: case qm::FILE_TYPE_PUB: case qm::FILE_TYPE_NATIVE_CONTENT:
    case qm::FILE_TYPE_PERFECT_OFFICE_SUMMARY: case qm::FILE_TYPE_VSD: case qm::FILE_TYPE_PERFECT_OFFICE:
    case qm::FILE_TYPE_PERFECT_OFFICE_NO_CLASS: case qm::FILE_TYPE_XLS:
      out.push_back(std::make_unique<FileOLEAnalyser>());
      break;
    case qm::FILE_TYPE_DOC:
      // Word files are compound files, and early ones have an analyser of
      // their own, whichever compound-file type came first.
      if (std::none_of(out.begin(), out.end(), [](const auto& a) { return a->GetType() == qm::FILE_TYPE_OLE; }))
        out.push_back(std::make_unique<FileOLEAnalyser>());
      // Added in every case, whether or not an OLE analyser was added just before.
      out.push_back(std::make_unique<FileLowDocAnalyser>());
      break;
    case qm::FILE_TYPE_ONE: out.push_back(std::make_unique<FileONEAnalyser>()); break;
    // AI files are found by the PDF analyser.
    case qm::FILE_TYPE_AI: case qm::FILE_TYPE_PDF: out.push_back(std::make_unique<FilePDFAnalyser>()); break;
    case qm::FILE_TYPE_CAB: out.push_back(std::make_unique<FileCABAnalyser>()); break;
    case qm::FILE_TYPE_CHM: out.push_back(std::make_unique<FileCHMAnalyser>()); break;
    case qm::FILE_TYPE_DBX: out.push_back(std::make_unique<FileDBXAnalyser>()); break;
    case qm::FILE_TYPE_DWG: out.push_back(std::make_unique<FileDWGAnalyser>()); break;
    case qm::FILE_TYPE_DXF: out.push_back(std::make_unique<FileDXFAnalyser>()); break;
    case qm::FILE_TYPE_EPS: out.push_back(std::make_unique<FileEPSAnalyser>()); break;
    case qm::FILE_TYPE_FH11: out.push_back(std::make_unique<FileFH11Analyser>()); break;
    case qm::FILE_TYPE_GZ: out.push_back(std::make_unique<FileGZAnalyser>()); break;
    // HTML is the one code here that adds two analysers at once.
    case qm::FILE_TYPE_HTM:
      out.push_back(std::make_unique<FileHTMAnalyser>());
      out.push_back(std::make_unique<FileUnicodeHTMAnalyser>());
      break;
    case qm::FILE_TYPE_MDB: out.push_back(std::make_unique<FileMDBAnalyser>()); break;
    case qm::FILE_TYPE_PST: out.push_back(std::make_unique<FilePSTAnalyser>()); break;
    case qm::FILE_TYPE_RAR: out.push_back(std::make_unique<FileRARAnalyser>()); break;
    case qm::FILE_TYPE_RTF: out.push_back(std::make_unique<FileRTFAnalyser>()); break;
    case qm::FILE_TYPE_TAR: out.push_back(std::make_unique<FileTARAnalyser>()); break;
    // These package formats are ZIP archives, so the ZIP analyser handles them all.
    case qm::FILE_TYPE_ZIP: case qm::FILE_TYPE_XLSX: case qm::FILE_TYPE_DOCX: case qm::FILE_TYPE_PPTX:
    case qm::FILE_TYPE_ODT: case qm::FILE_TYPE_EPUB: case qm::FILE_TYPE_JAR: case qm::FILE_TYPE_APK:
      out.push_back(std::make_unique<FileZIPAnalyser>());
      break;
    case qm::FILE_TYPE_7Z: out.push_back(std::make_unique<File7zAnalyser>()); break;
    case qm::FILE_TYPE_DJV: out.push_back(std::make_unique<FileAnalyser_djv>()); break;
    case qm::FILE_TYPE_XZ: out.push_back(std::make_unique<FileXZAnalyser>()); break;
    case qm::FILE_TYPE_ZST: out.push_back(std::make_unique<FileZstdAnalyser>()); break;
    case qm::FILE_TYPE_ISO: out.push_back(std::make_unique<FileISOAnalyser>()); break;
    case qm::FILE_TYPE_ELF: out.push_back(std::make_unique<FileELFAnalyser>()); break;
    case qm::FILE_TYPE_FIT: out.push_back(std::make_unique<FileFITAnalyser>()); break;
    case qm::FILE_TYPE_PLIST: out.push_back(std::make_unique<FilePlistAnalyser>()); break;
    case qm::FILE_TYPE_EXE: out.push_back(std::make_unique<FilePEAnalyser>()); break;
    case qm::FILE_TYPE_XML: case qm::FILE_TYPE_SVG: out.push_back(std::make_unique<FileXMLAnalyser>()); break;
    case qm::FILE_TYPE_JSON: out.push_back(std::make_unique<FileJSONAnalyser>()); break;
    // Both subtitle formats share one analyser.
    case qm::FILE_TYPE_SRT: case qm::FILE_TYPE_VTT: out.push_back(std::make_unique<FileSubtitleAnalyser>()); break;
    case qm::FILE_TYPE_MACHO: out.push_back(std::make_unique<FileMachOAnalyser>()); break;
    default: break;
  }
}
