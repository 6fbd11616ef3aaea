/*
 * Recognizes DXF exchange files by the CR LF text that opens their header section, and sizes them
 * by searching for the CR LF-terminated EOF line. CheckHeader only tags the record; ComputeSize
 * alone sets its size.
 */
#include "raw/docs/FileDXFAnalyser.h"

#include <cstring>

#include "fs/FileTypeCode.h"
#include "raw/ByteWindowReader.h"
#include "raw/docs/FindEndMarker.h"

namespace {

// Group code 0 then SECTION, group code 2 then HEADER, each line ended by CR LF, so a file written
// with bare LF line ends does not match.
constexpr char kStart[] = "  0\r\nSECTION\r\n  2\r\nHEADER\r\n";
// Leaves out the terminating NUL, so 27 bytes are compared.
constexpr size_t kStartLength = sizeof kStart - 1;

}  // namespace

void FileDXFAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) { Register(list, std::string(kStart)); }

int FileDXFAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  if (std::memcmp(sector, kStart, kStartLength) != 0) return 0;
  record->fileType = qm::FILE_TYPE_DXF;
  return 1;
}

int FileDXFAnalyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader reader(device, record->startSector);
  uint64_t size = 0;
  // The search starts at offset 0. The size FindEndMarker reports is stored unchanged, and a
  // missing marker gives no size.
  if (!FindEndMarker(reader, reinterpret_cast<const uint8_t*>("EOF\r\n"), 5, 0, &size)) return 0;
  record->size = size;
  return 1;
}
