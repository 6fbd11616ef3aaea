#include "raw/AnalyserFamilies.h"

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
    case 8:
      out.push_back(std::make_unique<FileBMPAnalyser>());
      break;
    case 15:
      out.push_back(std::make_unique<FileCRWAnalyser>());
      break;
    case 23:
      out.push_back(std::make_unique<FileEMFAnalyser>());
      break;
    case 27:
      out.push_back(std::make_unique<FileGIFAnalyser>());
      break;
    case 31:
      out.push_back(std::make_unique<FileICOAnalyser>());
      break;
    case 32:
      out.push_back(std::make_unique<FileJPGAnalyser>());
      break;
    case 46:
      out.push_back(std::make_unique<FilePNGAnalyser>());
      break;
    case 49:
      out.push_back(std::make_unique<FilePSDAnalyser>());
      break;
    case 59:
      out.push_back(std::make_unique<FileTIFAnalyser>());
      break;
    case 69:
    case 70:
    case 71:
    case 72:
    case 93:
    case 94:
    case 95:
    case 96:
      out.push_back(std::make_unique<TiffFiles>(code));
      break;
    case 97:
      out.push_back(std::make_unique<FileRAFAnalyser>());
      break;
    case 83:
      out.push_back(std::make_unique<FileAnalyser_dpx>());
      break;
    default:
      break;
  }
}
