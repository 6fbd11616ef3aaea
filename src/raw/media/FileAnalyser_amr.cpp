#include "raw/media/FileAnalyser_amr.h"

#include <cstring>

#include "fs/FileTypeCode.h"
#include "raw/ByteWindowReader.h"

namespace {

constexpr uint64_t kMagicLength = 6;  // "#!AMR\n"
constexpr uint64_t kLargestFragment = 512;  // streams this small are mostly fragments
// Frame bytes, header included, by the mode in bits 3-5 of the header.
constexpr uint64_t kFrameSizes[8] = {13, 14, 16, 18, 20, 21, 27, 32};

// Padding bits (0x83) must be clear in a frame header.
bool EndsStream(const uint8_t* frame) {
  return (frame[0] & 0x83) != 0 || (frame[0] == 0 && frame[1] == 0 && frame[2] == 0 && frame[3] == 0);
}

}  // namespace

void FileAnalyser_amr::RegisterSignatures(std::vector<SignatureEntry>& list) { Register(list, "#!AMR\n"); }

int FileAnalyser_amr::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  if (std::memcmp(sector, "#!AMR\n", kMagicLength) != 0 || EndsStream(sector + kMagicLength)) return 0;
  record->fileType = qm::FILE_TYPE_AMR;
  return 1;
}

int FileAnalyser_amr::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader reader(device, record->startSector);
  uint64_t position = kMagicLength;
  while (true) {
    const uint8_t* frame = reader.ByteAt(position, 4);
    if (!frame) return 0;
    if (EndsStream(frame)) break;
    position += kFrameSizes[(frame[0] >> 3) & 7];
  }
  if (position <= kLargestFragment) return 0;
  record->size = position;
  return 1;
}
