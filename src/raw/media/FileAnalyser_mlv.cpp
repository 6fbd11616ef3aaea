/*
 * Recognises a recording by its "MLVI" block and sizes it by walking blocks from offset 0. Each
 * block starts with a four-character type and a 32-bit little-endian size. The walk adds each size
 * until a block has a type that is not letters or digits, or a size under 16. CheckHeader and
 * ComputeSize share no state.
 */
#include "raw/media/FileAnalyser_mlv.h"

#include <cstring>

#include "fs/FileTypeCode.h"
#include "raw/ByteWindowReader.h"

namespace {

constexpr uint32_t kMinimumBlock = 16;  // type, size and timestamp

bool IsBlockType(const uint8_t* type) {
  for (int i = 0; i < 4; ++i) {
    uint8_t c = type[i];
    bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!alnum) return false;
  }
  return true;
}

}  // namespace

void FileAnalyser_mlv::RegisterSignatures(std::vector<SignatureEntry>& list) { Register(list, "MLVI"); }

int FileAnalyser_mlv::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  ByteSpan header(sector, 512);
  uint16_t fileNumber = header.Le16At(24);
  uint16_t fileCount = header.Le16At(26);
  // A recording split over several files numbers them 0..count-1; a single
  // file may leave both at 0.
  bool numbered = (fileCount == 0 && fileNumber == 0) || fileNumber < fileCount;
  // The first block's own size must be at least 52 bytes.
  if (std::memcmp(sector, "MLVI", 4) != 0 || header.Le32At(4) < 52 || !numbered) return 0;
  record->fileType = qm::FILE_TYPE_MLV;
  return 1;
}

int FileAnalyser_mlv::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader reader(device, record->startSector);
  uint64_t position = 0;
  while (true) {
    const uint8_t* block = reader.ByteAt(position, 8);
    if (!block) return 0;
    uint32_t size = ByteSpan(block, 8).Le32At(4);
    // Requiring at least 16 bytes makes each step move forward, so the loop ends.
    if (size < kMinimumBlock || !IsBlockType(block)) break;
    position += size;
  }
  // Example: blocks of 52 and 100 bytes followed by zeros give a size of 152.
  record->size = position;
  return 1;
}
