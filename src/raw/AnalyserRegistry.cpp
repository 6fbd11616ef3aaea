/*
 * Decides which type codes an analyser of a given type handles, and uses that to build an analyser
 * list without duplicates. CreateAnalysers walks the requested codes in order and checks each one
 * against every analyser already in the list through AnalyserCovers. Only for an uncovered code
 * does it ask the image, media and document families to append theirs. Analysers appended for
 * earlier codes count too, so the order of the codes decides which analyser covers a type they
 * share.
 */
#include "raw/AnalyserRegistry.h"

#include <algorithm>
#include <initializer_list>

#include "fs/FileTypeCode.h"

namespace {

bool In(int32_t code, std::initializer_list<int32_t> codes) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Types that one analyser finds together, whichever of them created it.
constexpr std::initializer_list<int32_t> kIsoMedia = {qm::FILE_TYPE_3GP,  qm::FILE_TYPE_MOV,  qm::FILE_TYPE_MP4,
                                                      qm::FILE_TYPE_HEIC, qm::FILE_TYPE_HEIF, qm::FILE_TYPE_AVIF,
                                                      qm::FILE_TYPE_CR3};
constexpr std::initializer_list<int32_t> kTiffRaw = {qm::FILE_TYPE_CR2, qm::FILE_TYPE_DNG, qm::FILE_TYPE_ARW,
                                                     qm::FILE_TYPE_SR2, qm::FILE_TYPE_NEF, qm::FILE_TYPE_PEF,
                                                     qm::FILE_TYPE_ORF, qm::FILE_TYPE_RW2};
constexpr std::initializer_list<int32_t> kTransportStreams = {qm::FILE_TYPE_TS, qm::FILE_TYPE_MTS};

}  // namespace

bool AnalyserCovers(int32_t analyserCode, int32_t code) {
  // When analyserCode belongs to one of these groups, that group alone decides and the switch
  // below is never reached: an MP4 analyser covers MOV and CR3 but not JPG.
  for (auto family : {kIsoMedia, kTiffRaw, kTransportStreams}) {
    if (In(analyserCode, family)) return In(code, family);
  }
  switch (analyserCode) {
    // Early Word files have an analyser of their own.
    case qm::FILE_TYPE_OLE:
      return In(code, {qm::FILE_TYPE_ADP, qm::FILE_TYPE_MAX, qm::FILE_TYPE_OLE_UNKNOWN, qm::FILE_TYPE_MPP,
                       qm::FILE_TYPE_OLE, qm::FILE_TYPE_PPT, qm::FILE_TYPE_PUB, qm::FILE_TYPE_NATIVE_CONTENT,
                       qm::FILE_TYPE_PERFECT_OFFICE_SUMMARY, qm::FILE_TYPE_VSD, qm::FILE_TYPE_PERFECT_OFFICE,
                       qm::FILE_TYPE_PERFECT_OFFICE_NO_CLASS, qm::FILE_TYPE_XLS});
    case qm::FILE_TYPE_ZIP:
      return In(code, {qm::FILE_TYPE_ZIP, qm::FILE_TYPE_XLSX, qm::FILE_TYPE_DOCX, qm::FILE_TYPE_PPTX, qm::FILE_TYPE_ODT,
                       qm::FILE_TYPE_EPUB, qm::FILE_TYPE_JAR, qm::FILE_TYPE_APK});
    case qm::FILE_TYPE_PDF:
      return code == qm::FILE_TYPE_AI || code == qm::FILE_TYPE_PDF;
    case qm::FILE_TYPE_OGG:
      // Range checks rely on the numeric order of the type codes: every code from OGG to OGV
      // counts, so a code placed between them in FileTypeCode.h would be covered too.
      return (code >= qm::FILE_TYPE_OGG && code <= qm::FILE_TYPE_OGV) || code == qm::FILE_TYPE_OPUS;
    // RIFF forms are told apart by the one analyser.
    case qm::FILE_TYPE_RIFF:
      return In(code, {qm::FILE_TYPE_ANI, qm::FILE_TYPE_AVI, qm::FILE_TYPE_CDR, qm::FILE_TYPE_CORELDRAW_ARCHIVE,
                       qm::FILE_TYPE_CMX, qm::FILE_TYPE_COREL_SYMBOLS, qm::FILE_TYPE_RIFF, qm::FILE_TYPE_WAV,
                       qm::FILE_TYPE_WEBP});
    case qm::FILE_TYPE_JPG:
      return In(code, {qm::FILE_TYPE_JPG, qm::FILE_TYPE_MPO, qm::FILE_TYPE_JPS});
    case qm::FILE_TYPE_XML:
      return code == qm::FILE_TYPE_XML || code == qm::FILE_TYPE_SVG;
    case qm::FILE_TYPE_SRT:
      return code == qm::FILE_TYPE_SRT || code == qm::FILE_TYPE_VTT;
    case qm::FILE_TYPE_PSD:
      return code == qm::FILE_TYPE_PSD || code == qm::FILE_TYPE_PSB;
    case qm::FILE_TYPE_MKV:
      return code >= qm::FILE_TYPE_MKV && code <= qm::FILE_TYPE_EBML;
    default:
      // Any other analyser covers only its own type.
      return analyserCode == code;
  }
}

void CreateAnalysers(const std::vector<int32_t>& codes, AnalyserList& list) {
  for (int32_t code : codes) {
    // The check runs against the list as it grows. With codes {ZIP, DOCX}, an analyser of type ZIP
    // appended for the first code makes DOCX add nothing.
    bool covered = std::any_of(list.begin(), list.end(), [&](const std::unique_ptr<IRawFileAnalyser>& a) {
      return AnalyserCovers(a->GetType(), code);
    });
    if (covered) continue;
    CreateImageAnalysers(code, list);
    CreateMediaAnalysers(code, list);
    CreateDocumentAnalysers(code, list);
  }
}
