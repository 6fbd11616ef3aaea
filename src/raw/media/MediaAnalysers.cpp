#include "raw/AnalyserFamilies.h"

#include "raw/media/FileASFAnalyser.h"
#include "raw/media/FileAUAnalyser.h"
#include "raw/media/FileAnalyser_amr.h"
#include "raw/media/FileAnalyser_flp.h"
#include "raw/media/FileAnalyser_flv.h"
#include "raw/media/FileAnalyser_mkv.h"
#include "raw/media/FileAnalyser_mlv.h"
#include "raw/media/FileAnalyser_ogg.h"
#include "raw/media/FileMIDAnalyser.h"
#include "raw/media/FileMP3Analyser.h"
#include "raw/media/FileMP4Analyser.h"
#include "raw/media/FileMPEGTSAnalyser.h"
#include "raw/media/FileRIFFAnalyser.h"
#include "raw/media/FileSWFAnalyser.h"

void CreateMediaAnalysers(int32_t code, AnalyserList& out) {
  switch (code) {
    case 1: case 39: case 41: case 89: case 90: case 91: case 92:
      out.push_back(std::make_unique<FileMP4Analyser>(code));
      break;
    case 3: case 7: case 10: case 12: case 13: case 16: case 54: case 62:
      out.push_back(std::make_unique<FileRIFFAnalyser>());
      break;
    case 5: out.push_back(std::make_unique<FileASFAnalyser>()); break;
    case 6: out.push_back(std::make_unique<FileAUAnalyser>()); break;
    case 35: out.push_back(std::make_unique<FileMIDAnalyser>()); break;
    case 40: out.push_back(std::make_unique<FileMP3Analyser>()); break;
    case 57: out.push_back(std::make_unique<FileSWFAnalyser>()); break;
    case 73: out.push_back(std::make_unique<FileAnalyser_flv>()); break;
    case 74: case 75: case 76: out.push_back(std::make_unique<FileAnalyser_ogg>()); break;
    case 77: case 78: case 79: out.push_back(std::make_unique<FileAnalyser_mkv>()); break;
    case 80: out.push_back(std::make_unique<FileAnalyser_mlv>()); break;
    case 81: out.push_back(std::make_unique<FileAnalyser_amr>()); break;
    case 84: out.push_back(std::make_unique<FileAnalyser_flp>()); break;
    case 103: case 104: out.push_back(std::make_unique<FileMPEGTSAnalyser>(code)); break;
    default: break;
  }
}
