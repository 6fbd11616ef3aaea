/*
 * Walks FLV tags from the header's end until one no longer looks like a tag, reading through
 * ByteWindowReader so tags may cross sectors.
 */
#include "raw/media/FileAnalyser_flv.h"

#include <cstring>

#include "fs/FileTypeCode.h"
#include "raw/ByteWindowReader.h"

void FileAnalyser_flv::RegisterSignatures(std::vector<SignatureEntry>& list) { Register(list, {'F', 'L', 'V', 0x01}); }

int FileAnalyser_flv::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  // Flags: audio (0x04) and video (0x01) only.
  if (std::memcmp(sector, "FLV\x01", 4) != 0 || (sector[4] & ~0x05) != 0 || ByteSpan(sector, 512).Be32At(5) < 9)
    return 0;
  record->fileType = qm::FILE_TYPE_FLV;
  return 1;
}

int FileAnalyser_flv::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader reader(device, record->startSector);
  uint32_t headerSize = 0;
  // The header length, which CheckHeader has checked to be at least 9, places the first
  // previous-tag-size field.
  if (!reader.Be32(5, &headerSize)) return 0;
  uint64_t position = headerSize;
  uint32_t previousDataSize = 0;
  while (true) {
    // The previous tag's size field, then the next tag's 11-byte header.
    const uint8_t* p = reader.ByteAt(position, 15);
    if (!p) return 0;
    ByteSpan tag(p, 15);
    uint32_t previousTagSize = tag.Be32At(0);
    uint32_t expected = previousDataSize + 11;
    // A zero field is always accepted; otherwise, after a tag of 100 data bytes it should read
    // 111. With headerSize 9 that tag moves position from 9 to 124.
    if (previousTagSize != 0 && previousTagSize != expected && tag.Be16At(0) != expected) return 0;
    uint32_t dataSize = (static_cast<uint32_t>(p[5]) << 16) | (static_cast<uint32_t>(p[6]) << 8) | p[7];
    bool streamIdZero = p[12] == 0 && p[13] == 0 && p[14] == 0;
    if (p[4] > 63 || dataSize == 0 || !streamIdZero) {
      // The size ends after the last valid tag's trailing size field, 4 bytes past position.
      record->size = position + 4;
      return 1;
    }
    position += 15 + static_cast<uint64_t>(dataSize);
    previousDataSize = dataSize;
  }
}
