// The file-type codes of carved and listed files: what an analyser finds,
// what the file-type table describes and what saved scans store. The values
// are stored on disk: never change one.
#pragma once

#include <cstdint>

namespace qm {

enum FileTypeCode : int32_t {
  FILE_TYPE_3GP = 1,
  FILE_TYPE_ADP = 2,
  FILE_TYPE_ANI = 3,  // animated cursor (RIFF "ACON")
  FILE_TYPE_AI = 4,
  FILE_TYPE_ASF = 5,
  FILE_TYPE_AU = 6,
  FILE_TYPE_AVI = 7,
  FILE_TYPE_BMP = 8,
  FILE_TYPE_CAB = 9,
  FILE_TYPE_CDR = 10,
  FILE_TYPE_CHM = 11,
  FILE_TYPE_CORELDRAW_ARCHIVE = 12,  // Corel archive (RIFF "CARC")
  FILE_TYPE_CMX = 13,
  FILE_TYPE_CRW = 15,
  FILE_TYPE_COREL_SYMBOLS = 16,  // Corel symbol library (RIFF "CSL2")
  FILE_TYPE_CUR = 17,  // cursor (an icon file of kind 2)
  FILE_TYPE_DBX = 18,
  FILE_TYPE_DOC = 20,
  FILE_TYPE_DWG = 21,
  FILE_TYPE_DXF = 22,
  FILE_TYPE_EMF = 23,
  FILE_TYPE_EPS = 24,
  FILE_TYPE_FH11 = 26,
  FILE_TYPE_GIF = 27,
  FILE_TYPE_GZ = 28,
  FILE_TYPE_HTM = 30,
  FILE_TYPE_ICO = 31,
  FILE_TYPE_JPG = 32,
  FILE_TYPE_MAX = 34,
  FILE_TYPE_MID = 35,
  FILE_TYPE_MDB = 36,
  FILE_TYPE_OLE_UNKNOWN = 38,  // compound file of no known application
  FILE_TYPE_MOV = 39,
  FILE_TYPE_MP3 = 40,
  FILE_TYPE_MP4 = 41,
  FILE_TYPE_MPP = 42,
  FILE_TYPE_OLE = 43,  // compound file, before its application is known
  FILE_TYPE_ONE = 44,
  FILE_TYPE_PDF = 45,
  FILE_TYPE_PNG = 46,
  FILE_TYPE_PPT = 47,
  FILE_TYPE_PUB = 48,
  FILE_TYPE_PSD = 49,
  FILE_TYPE_PST = 51,
  FILE_TYPE_NATIVE_CONTENT = 52,  // compound file with native content
  FILE_TYPE_RAR = 53,
  FILE_TYPE_RIFF = 54,  // RIFF file of no known form
  FILE_TYPE_RTF = 55,
  FILE_TYPE_PERFECT_OFFICE_SUMMARY = 56,  // PerfectOffice file known by its summary
  FILE_TYPE_SWF = 57,
  FILE_TYPE_TAR = 58,
  FILE_TYPE_TIF = 59,
  FILE_TYPE_VSD = 61,
  FILE_TYPE_WAV = 62,
  FILE_TYPE_PERFECT_OFFICE = 63,  // PerfectOffice file
  FILE_TYPE_PERFECT_OFFICE_NO_CLASS = 64,  // PerfectOffice file without a class id
  FILE_TYPE_XLS = 66,
  FILE_TYPE_ZIP = 67,
  FILE_TYPE_7Z = 68,
  FILE_TYPE_CR2 = 69,
  FILE_TYPE_DNG = 70,
  FILE_TYPE_ARW = 71,
  FILE_TYPE_SR2 = 72,
  FILE_TYPE_FLV = 73,
  FILE_TYPE_OGG = 74,
  FILE_TYPE_OGM = 75,  // Ogg with Theora as its first stream
  FILE_TYPE_OGV = 76,  // Ogg with Theora after a first stream
  FILE_TYPE_MKV = 77,
  FILE_TYPE_WEBM = 78,
  FILE_TYPE_EBML = 79,
  FILE_TYPE_MLV = 80,
  FILE_TYPE_AMR = 81,
  FILE_TYPE_DJV = 82,
  FILE_TYPE_DPX = 83,
  FILE_TYPE_FLP = 84,
  FILE_TYPE_WMV = 86,  // known to the browser, never carved
  FILE_TYPE_XLSX = 87,
  FILE_TYPE_DOCX = 88,
  FILE_TYPE_HEIC = 89,
  FILE_TYPE_HEIF = 90,
  FILE_TYPE_AVIF = 91,
  FILE_TYPE_CR3 = 92,
  FILE_TYPE_NEF = 93,
  FILE_TYPE_PEF = 94,
  FILE_TYPE_ORF = 95,
  FILE_TYPE_RW2 = 96,
  FILE_TYPE_RAF = 97,
  FILE_TYPE_PPTX = 98,
  FILE_TYPE_ODT = 99,
  FILE_TYPE_EPUB = 100,
  FILE_TYPE_JAR = 101,
  FILE_TYPE_APK = 102,
  FILE_TYPE_TS = 103,
  FILE_TYPE_MTS = 104,
  FILE_TYPE_WEBP = 105,
  FILE_TYPE_FLAC = 106,
  FILE_TYPE_OPUS = 107,  // Ogg with Opus as its first stream
  FILE_TYPE_AIF = 108,   // AIFF and AIFC
  FILE_TYPE_PSB = 109,   // Photoshop large document
  FILE_TYPE_XZ = 110,
  FILE_TYPE_ZST = 111,
  FILE_TYPE_ISO = 112,
  FILE_TYPE_ELF = 113,
  FILE_TYPE_FIT = 114,   // Garmin activity file
  FILE_TYPE_PLIST = 115,
  FILE_TYPE_EXE = 116,   // Windows executable (PE)
  FILE_TYPE_MPO = 117,   // JPEG of several pictures (stereo cameras)
  FILE_TYPE_JPS = 118,   // stereo JPEG
  FILE_TYPE_XML = 119,
  FILE_TYPE_SVG = 120,
  FILE_TYPE_JSON = 121,
  FILE_TYPE_SRT = 122,   // SubRip subtitles (drones' flight data)
  FILE_TYPE_VTT = 123,   // WebVTT subtitles
  FILE_TYPE_MACHO = 124, // Apple executable, library or object (Mach-O, universal)
};

}  // namespace qm
