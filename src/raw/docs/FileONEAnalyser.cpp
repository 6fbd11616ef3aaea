#include "raw/docs/FileONEAnalyser.h"

#include "fs/FileTypeCode.h"

#include <cstring>

namespace {

// {7B5C52E4-D88C-4DA7-AEB1-5378D02996D3} in its stored byte order.
constexpr uint8_t kGuid[16] = {0xE4, 0x52, 0x5C, 0x7B, 0x8C, 0xD8, 0xA7, 0x4D,
                               0xAE, 0xB1, 0x53, 0x78, 0xD0, 0x29, 0x96, 0xD3};
// A section's length is not in its header; a fixed size keeps the start.
constexpr uint64_t kAssumedSize = 1048576;

}  // namespace

void FileONEAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) {
  list.push_back(SignatureEntry{std::vector<uint8_t>(kGuid, kGuid + 16), this, 0});
}

int FileONEAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  if (std::memcmp(sector, kGuid, sizeof kGuid) != 0) return 0;
  record->fileType = qm::FILE_TYPE_ONE;
  record->size = kAssumedSize;
  return 1;
}
