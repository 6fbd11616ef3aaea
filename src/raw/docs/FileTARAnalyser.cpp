#include "raw/docs/FileTARAnalyser.h"

#include <cstring>

#include "fs/ScanOptions.h"
#include "raw/ByteWindowReader.h"

namespace {

constexpr uint32_t kMagicOffset = 257;
constexpr uint64_t kBlock = 512;

// The member size: octal digits, most significant first. Any other
// character counts 0, while 8 and 9 count their value.
uint64_t MemberSize(const uint8_t* header) {
  uint64_t size = 0;
  for (int i = 124; i < 135; ++i) {
    uint8_t c = header[i];
    size = size * 8 + ((c >= '0' && c <= '9') ? c - '0' : 0);
  }
  return size;
}

}  // namespace

void FileTARAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) { Register(list, "ustar", kMagicOffset); }

int FileTARAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  if (std::memcmp(sector + kMagicOffset, "ustar", 5) != 0) return 0;
  record->fileType = 58;
  return 1;
}

int FileTARAnalyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader reader(device, record->startSector);
  const uint64_t limit = GetScanOptions().maxRawFileSize;
  uint64_t position = 0;
  while (position <= limit) {
    const uint8_t* header = reader.ByteAt(position, kBlock);
    if (!header) {
      if (position == 0) return 0;
      break;
    }
    // A block that starts with a name character but lacks the magic is
    // data that follows the archive.
    if (static_cast<int8_t>(header[0]) > 32 && std::memcmp(header + kMagicOffset, "ustar", 5) != 0) {
      if (position == 0) return 0;
      break;
    }
    position += kBlock;
    uint64_t size = MemberSize(header);
    // A folder, or the end-of-archive block, ends the walk.
    if (size == 0) break;
    position += (size + kBlock - 1) / kBlock * kBlock;
  }
  record->size = position;
  return 1;
}
