/*
 * Recognizes FreeHand 11 drawings by a fixed 16-byte opening plus the version digits "11" at
 * offset 34. It sizes them by scanning from the start for the trailer's end marker. CheckHeader
 * only tags the record; ComputeSize alone sets the size.
 */
#include "raw/docs/FileFH11Analyser.h"

#include <cstring>

#include "fs/FileTypeCode.h"
#include "raw/ByteWindowReader.h"
#include "raw/docs/FindEndMarker.h"

namespace {

constexpr uint8_t kSignature[16] = {0x1C, 0x01, 0x00, 0x00, 0x02, 0x00, 0x04, 0x1C,
                                    0x01, 0x14, 0x00, 0x02, 0x00, 0x14, 0x1C, 0x01};
constexpr uint8_t kEndMarker[11] = {'D', 'e', 'c', 'o', 'd', 'e', 0x00, 0xFF, 0xFF, 0xFF, 0xFF};

}  // namespace

void FileFH11Analyser::RegisterSignatures(std::vector<SignatureEntry>& list) {
  // Added as a raw SignatureEntry holding all 16 bytes, where the other analysers call Register.
  list.push_back(SignatureEntry{std::vector<uint8_t>(kSignature, kSignature + 16), this, 0});
}

int FileFH11Analyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  // The version digits follow the application name.
  if (std::memcmp(sector, kSignature, sizeof kSignature) != 0 || std::memcmp(sector + 34, "11", 2) != 0) return 0;
  record->fileType = qm::FILE_TYPE_FH11;
  return 1;
}

int FileFH11Analyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader reader(device, record->startSector);
  uint64_t size = 0;
  // The size FindEndMarker reports is stored unchanged; a file whose marker is never found gets no
  // size.
  if (!FindEndMarker(reader, kEndMarker, sizeof kEndMarker, 0, &size)) return 0;
  record->size = size;
  return 1;
}
