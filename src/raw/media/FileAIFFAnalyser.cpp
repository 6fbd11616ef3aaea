/*
 * Accepts an AIFF or AIFC FORM whose common chunk starts within the first sector, and sizes it
 * from the FORM length alone.
 */
#include "raw/media/FileAIFFAnalyser.h"

#include <cstring>

#include "storage/ByteSpan.h"

void FileAIFFAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) { Register(list, "FORM"); }

int FileAIFFAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  ByteSpan s(sector, 512);
  if (!s.Equals(0, "FORM", 4) || !(s.Equals(8, "AIFF", 4) || s.Equals(8, "AIFC", 4))) return 0;
  // The chunks before the sound data are small: COMM within the first sector.
  bool common = false;
  for (size_t at = 12; at + 8 <= 512 && !common;) {
    if (s.Equals(at, "COMM", 4)) common = true;
    const uint64_t length = s.Be32At(at + 4);
    // Chunks are padded to even length: a 7-byte chunk advances 8 + 7 + 1 = 16.
    at += 8 + length + (length & 1);
  }
  const uint32_t form = s.Be32At(4);
  if (!common || form < 4 + 8 + 18) return 0;
  record->fileType = qm::FILE_TYPE_AIF;
  // The FORM length leaves out its own 8-byte header; form 1001 gives 1001 + 8 + 1 = 1010.
  record->size = uint64_t{form} + 8 + (form & 1);
  return 1;
}
