/*
 * Checks for a MIDI header chunk: "MThd", length 6, format 0 to 2, and a nonzero 16-bit value at
 * offset 10. ComputeSize then steps over the track chunks that follow the 14-byte header chunk.
 */
#include "raw/media/FileMIDAnalyser.h"

#include <cstring>

#include "fs/FileTypeCode.h"
#include "fs/ScanOptions.h"
#include "raw/ByteWindowReader.h"
#include "raw/docs/AsciiMatch.h"

void FileMIDAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) {
  Register(list, {'M', 'T', 'h', 'd', 0x00, 0x00, 0x00, 0x06});
}

int FileMIDAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  ByteSpan header(sector, 512);
  // The format at 8 is read big-endian, but the value at 10 is read little-endian.
  if (std::memcmp(sector, "MThd\0\0\0\x06", 8) != 0 || header.Be16At(8) > 2 || header.Le16At(10) == 0) return 0;
  record->fileType = qm::FILE_TYPE_MID;
  return 1;
}

int FileMIDAnalyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader reader(device, record->startSector);
  // The bound comes from the scan options, not from the device.
  const uint64_t limit = GetScanOptions().maxRawFileSize;
  uint64_t position = 14;
  while (position <= limit) {
    const uint8_t* chunk = reader.ByteAt(position, 8);
    // The tag match ignores case, and the first chunk whose tag does not match ends the file.
    if (!chunk || !MatchesIgnoreCase(chunk, "MTrk", 4)) break;
    position += 8 + static_cast<uint64_t>(ByteSpan(chunk, 8).Be32At(4));
  }
  // Example: one track of length 100 gives 14 + 8 + 100 = 122; with no tracks the size is 14.
  record->size = position;
  return 1;
}
