/*
 * Confirms the PNG signature and an IHDR chunk with nonzero dimensions, then walks chunks from
 * offset 8 (length, type, data, CRC) until IEND, whose end is the file's size.
 */
#include "raw/images/FilePNGAnalyser.h"

#include <cstring>

#include "raw/ByteWindowReader.h"

namespace {

const uint8_t kSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// Files, and chunks, from this size on are not taken for PNG.
constexpr uint64_t kTooLarge = 0x1400001;

}  // namespace

void FilePNGAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) {
  Register(list, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
}

int FilePNGAnalyser::CheckHeader(const uint8_t* s, CRawFileInfo* record, CRAWSearchController*) {
  if (std::memcmp(s, kSignature, sizeof(kSignature)) != 0) return 0;
  record->fileType = GetType();
  return 1;
}

int FilePNGAnalyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader r(device, record->startSector);
  const uint8_t* first = r.ByteAt(12, 4);
  uint32_t width = 0, height = 0;
  if (!first || std::memcmp(first, "IHDR", 4) != 0) return 0;
  if (!r.Be32(16, &width) || !r.Be32(20, &height) || width == 0 || height == 0) return 0;

  bool seenHeader = false, seenData = false;
  uint64_t pos = 8;
  while (true) {
    // Neither the offset nor a chunk length may reach kTooLarge, which keeps the walk bounded when
    // the bytes after a header are not PNG.
    if (pos >= kTooLarge) return 0;
    uint32_t length;
    const uint8_t* type = r.ByteAt(pos + 4, 4);
    if (!r.Be32(pos, &length) || !type) return 0;
    if (length >= kTooLarge) {
      // A damaged length after the image data: keep what came before it.
      if (!seenHeader || !seenData) return 0;
      // The file is cut at the start of the damaged chunk.
      record->size = pos;
      return 1;
    }
    bool end = std::memcmp(type, "IEND", 4) == 0;
    if (std::memcmp(type, "IHDR", 4) == 0) seenHeader = true;
    if (std::memcmp(type, "IDAT", 4) == 0) seenData = true;
    // Each chunk takes 12 bytes besides its data: a 13-byte IHDR at 8 moves pos to 33.
    pos += 12 + uint64_t{length};
    if (end) {
      record->size = pos;
      return 1;
    }
  }
}
