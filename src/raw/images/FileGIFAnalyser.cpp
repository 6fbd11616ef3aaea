#include "raw/images/FileGIFAnalyser.h"

#include <cstring>

#include "fs/ScanOptions.h"
#include "raw/ByteWindowReader.h"

namespace {

constexpr uint8_t kImage = ',';
constexpr uint8_t kExtension = '!';
constexpr uint8_t kTrailer = ';';
// How far past the extensions an image separator is looked for.
constexpr uint64_t kSeparatorSearch = 512;

// Steps over data sub-blocks (length byte, data) and the zero length that
// ends them.
bool SkipSubBlocks(ByteWindowReader& r, uint64_t* pos, uint64_t limit) {
  while (true) {
    uint8_t length;
    if (*pos > limit || !r.U8(*pos, &length)) return false;
    *pos += 1 + uint64_t{length};
    if (length == 0) return true;
  }
}

uint64_t ColourTableBytes(uint8_t flags) { return (flags & 0x80) ? 3ull << ((flags & 7) + 1) : 0; }

}  // namespace

void FileGIFAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) {
  Register(list, std::string("GIF87a"));
  Register(list, std::string("GIF89a"));
}

int FileGIFAnalyser::CheckHeader(const uint8_t* s, CRawFileInfo* record, CRAWSearchController*) {
  if (std::memcmp(s, "GIF87a", 6) != 0 && std::memcmp(s, "GIF89a", 6) != 0) return 0;
  record->fileType = GetType();
  return 1;
}

int FileGIFAnalyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader r(device, record->startSector);
  uint8_t flags;
  if (!r.U8(10, &flags)) return 0;
  // Sub-blocks run on until a zero length byte: erased flash (all FF) after
  // a surviving header would be walked to the end of the card. A GIF ends
  // within the largest carved size or is not taken.
  const uint64_t limit = GetScanOptions().maxRawFileSize;
  uint64_t pos = 13 + ColourTableBytes(flags);
  while (true) {
    uint8_t b;
    if (pos > limit || !r.U8(pos, &b)) return 0;
    if (b != kImage && b != kExtension) break;
    while (b == kExtension) {
      pos += 2;  // introducer and label
      if (!SkipSubBlocks(r, &pos, limit) || !r.U8(pos, &b)) return 0;
    }
    // A trailer right after the extensions ends the file like any other.
    if (b == kTrailer) break;
    const uint8_t separator = kImage;
    int64_t at = r.Find(&separator, 1, pos, pos + kSeparatorSearch);
    if (at < 0) return 0;
    pos = static_cast<uint64_t>(at);
    uint8_t imageFlags;
    if (!r.U8(pos + 9, &imageFlags)) return 0;
    pos += 10 + ColourTableBytes(imageFlags) + 1;  // descriptor, local colours, LZW code size
    if (!SkipSubBlocks(r, &pos, limit)) return 0;
  }
  record->size = pos + 1;
  return 1;
}
