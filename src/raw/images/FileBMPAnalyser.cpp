/*
 * Accepts 'BM' headers whose reserved words at offsets 6 and 8 are zero and whose information
 * header size is 40 or 124, then takes the file size from offset 2.
 */
#include "raw/images/FileBMPAnalyser.h"

#include "storage/ByteSpan.h"
#include "storage/IStorageDev.h"

void FileBMPAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) { Register(list, std::string("BM")); }

int FileBMPAnalyser::CheckHeader(const uint8_t* s, CRawFileInfo* record, CRAWSearchController*) {
  ByteSpan h(s, kSectorSize);
  if (s[0] != 'B' || s[1] != 'M') return 0;
  if (h.Le16At(6) != 0 || h.Le16At(8) != 0) return 0;
  // Only the Windows 3 and version 5 information headers.
  uint32_t infoSize = h.Le32At(14);
  if (infoSize != 40 && infoSize != 124) return 0;
  record->fileType = GetType();
  record->size = h.Le32At(2);
  return 1;
}
