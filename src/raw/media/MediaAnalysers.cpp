/*
 * Maps one selected file-type code to the analyser that recognises and sizes that type, and
 * appends it to the caller's list. Codes that share a container format share an analyser class:
 * the ISO box types, the RIFF kinds, the Ogg and Matroska kinds, and the two transport-stream
 * packet layouts. A code with no case here adds nothing.
 */
#include "raw/AnalyserFamilies.h"

#include "fs/FileTypeCode.h"
#include "raw/media/FileAIFFAnalyser.h"
#include "raw/media/FileASFAnalyser.h"
#include "raw/media/FileAUAnalyser.h"
#include "raw/media/FileAnalyser_amr.h"
#include "raw/media/FileAnalyser_flp.h"
#include "raw/media/FileAnalyser_flv.h"
#include "raw/media/FileAnalyser_mkv.h"
#include "raw/media/FileAnalyser_mlv.h"
#include "raw/media/FileAnalyser_ogg.h"
#include "raw/media/FileFLACAnalyser.h"
#include "raw/media/FileMIDAnalyser.h"
#include "raw/media/FileMP3Analyser.h"
#include "raw/media/FileMP4Analyser.h"
#include "raw/media/FileMPEGTSAnalyser.h"
#include "raw/media/FileRIFFAnalyser.h"
#include "raw/media/FileSWFAnalyser.h"

void CreateMediaAnalysers(int32_t code, AnalyserList& out) {
  switch (code) {
    case qm::FILE_TYPE_3GP: case qm::FILE_TYPE_MOV: case qm::FILE_TYPE_MP4: case qm::FILE_TYPE_HEIC:
    case qm::FILE_TYPE_HEIF: case qm::FILE_TYPE_AVIF: case qm::FILE_TYPE_CR3:
      // A call with any of these codes adds a FileMP4Analyser that carries that code.
      out.push_back(std::make_unique<FileMP4Analyser>(code));
      break;
    case qm::FILE_TYPE_ANI: case qm::FILE_TYPE_AVI: case qm::FILE_TYPE_CDR: case qm::FILE_TYPE_CORELDRAW_ARCHIVE:
    case qm::FILE_TYPE_CMX: case qm::FILE_TYPE_COREL_SYMBOLS: case qm::FILE_TYPE_RIFF: case qm::FILE_TYPE_WAV:
    case qm::FILE_TYPE_WEBP:
      // The RIFF analyser takes no code. It always registers as the generic RIFF type, and its
      // CheckHeader sets each record's kind from the form type and first chunk.
      out.push_back(std::make_unique<FileRIFFAnalyser>());
      break;
    case qm::FILE_TYPE_ASF: out.push_back(std::make_unique<FileASFAnalyser>()); break;
    case qm::FILE_TYPE_AU: out.push_back(std::make_unique<FileAUAnalyser>()); break;
    case qm::FILE_TYPE_MID: out.push_back(std::make_unique<FileMIDAnalyser>()); break;
    case qm::FILE_TYPE_MP3: out.push_back(std::make_unique<FileMP3Analyser>()); break;
    case qm::FILE_TYPE_SWF: out.push_back(std::make_unique<FileSWFAnalyser>()); break;
    case qm::FILE_TYPE_FLV: out.push_back(std::make_unique<FileAnalyser_flv>()); break;
    case qm::FILE_TYPE_OGG: case qm::FILE_TYPE_OGM: case qm::FILE_TYPE_OGV: case qm::FILE_TYPE_OPUS:
      out.push_back(std::make_unique<FileAnalyser_ogg>()); break;
    case qm::FILE_TYPE_MKV: case qm::FILE_TYPE_WEBM: case qm::FILE_TYPE_EBML:
      out.push_back(std::make_unique<FileAnalyser_mkv>()); break;
    case qm::FILE_TYPE_MLV: out.push_back(std::make_unique<FileAnalyser_mlv>()); break;
    case qm::FILE_TYPE_AMR: out.push_back(std::make_unique<FileAnalyser_amr>()); break;
    case qm::FILE_TYPE_FLP: out.push_back(std::make_unique<FileAnalyser_flp>()); break;
    // Passing code lets a TS or an MTS selection build the same class under its own code.
    // CheckHeader still picks .TS or .MTS for each file from the packet layout it finds.
    case qm::FILE_TYPE_TS: case qm::FILE_TYPE_MTS: out.push_back(std::make_unique<FileMPEGTSAnalyser>(code)); break;
    case qm::FILE_TYPE_FLAC: out.push_back(std::make_unique<FileFLACAnalyser>()); break;
    case qm::FILE_TYPE_AIF: out.push_back(std::make_unique<FileAIFFAnalyser>()); break;
    // Codes of other families leave out as it was.
    default: break;
  }
}
