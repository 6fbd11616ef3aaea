/*
 * Builds the analyser for one file type code and appends it to the list. Each code gets its own
 * analyser class, except in three cases. JPG, MPO and JPS share the JPEG analyser, and PSD and PSB
 * share the Photoshop one. The eight TIFF-based raw types each get a TiffFiles built with the code
 * that was asked for. A code with no case adds nothing.
 */
#include "raw/AnalyserFamilies.h"

#include "fs/FileTypeCode.h"
#include "raw/images/FileAnalyser_dpx.h"
#include "raw/images/FileBMPAnalyser.h"
#include "raw/images/FileCRWAnalyser.h"
#include "raw/images/FileEMFAnalyser.h"
#include "raw/images/FileGIFAnalyser.h"
#include "raw/images/FileICOAnalyser.h"
#include "raw/images/FileJPGAnalyser.h"
#include "raw/images/FilePNGAnalyser.h"
#include "raw/images/FilePSDAnalyser.h"
#include "raw/images/FileRAFAnalyser.h"
#include "raw/images/FileTIFAnalyser.h"
#include "raw/images/TiffFiles.h"

void CreateImageAnalysers(int32_t code, AnalyserList& out) {
  switch (code) {
    case qm::FILE_TYPE_BMP:
      out.push_back(std::make_unique<FileBMPAnalyser>());
      break;
    case qm::FILE_TYPE_CRW:
      out.push_back(std::make_unique<FileCRWAnalyser>());
      break;
    case qm::FILE_TYPE_EMF:
      out.push_back(std::make_unique<FileEMFAnalyser>());
      break;
    case qm::FILE_TYPE_GIF:
      out.push_back(std::make_unique<FileGIFAnalyser>());
      break;
    case qm::FILE_TYPE_ICO:
      out.push_back(std::make_unique<FileICOAnalyser>());
      break;
    case qm::FILE_TYPE_JPG: case qm::FILE_TYPE_MPO: case qm::FILE_TYPE_JPS:
      out.push_back(std::make_unique<FileJPGAnalyser>());
      break;
    case qm::FILE_TYPE_PNG:
      out.push_back(std::make_unique<FilePNGAnalyser>());
      break;
    case qm::FILE_TYPE_PSD: case qm::FILE_TYPE_PSB:
      out.push_back(std::make_unique<FilePSDAnalyser>());
      break;
    case qm::FILE_TYPE_TIF:
      out.push_back(std::make_unique<FileTIFAnalyser>());
      break;
    case qm::FILE_TYPE_CR2:
    case qm::FILE_TYPE_DNG:
    case qm::FILE_TYPE_ARW:
    case qm::FILE_TYPE_SR2:
    case qm::FILE_TYPE_NEF:
    case qm::FILE_TYPE_PEF:
    case qm::FILE_TYPE_ORF:
    case qm::FILE_TYPE_RW2:
      // The code is passed on to the IRawFileAnalyser base here, while the other cases'
      // constructors fix their own type.
      out.push_back(std::make_unique<TiffFiles>(code));
      break;
    case qm::FILE_TYPE_RAF:
      out.push_back(std::make_unique<FileRAFAnalyser>());
      break;
    case qm::FILE_TYPE_DPX:
      out.push_back(std::make_unique<FileAnalyser_dpx>());
      break;
    // Unknown codes leave out unchanged, so the caller may find no new entry.
    default:
      break;
  }
}
