/*
 * Recognizes ISO 9660 images by the primary volume descriptor. In CheckHeader alone, it moves the
 * record's start back to the image's first sector and sets the size.
 */
#include "raw/docs/FileISOAnalyser.h"

#include "storage/ByteSpan.h"

namespace {

// The primary volume descriptor is the image's sector 16 of 2,048 bytes.
constexpr uint64_t kDescriptorSector = 16 * 2048 / 512;

}  // namespace

void FileISOAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) {
  Register(list, {0x01, 'C', 'D', '0', '0', '1', 0x01});
}

int FileISOAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  ByteSpan s(sector, 512);
  // A descriptor within the device's first 64 sectors leaves no room for the image start before
  // it, so it is rejected.
  if (!s.Equals(0, "\x01" "CD001\x01", 7) || s.U8At(7) != 0 || record->startSector < kDescriptorSector) return 0;
  // Numbers are written twice, little-endian then big-endian.
  const uint32_t blocks = s.Le32At(80);
  const uint16_t blockSize = s.Le16At(128);
  if (blocks != s.Be32At(84) || blockSize != s.Be16At(130) || blocks <= 16) return 0;
  if (blockSize != 512 && blockSize != 1024 && blockSize != 2048) return 0;
  // 16 × 2048 / 512 = 64 sectors of 512 bytes back.
  record->startSector -= kDescriptorSector;
  record->fileType = qm::FILE_TYPE_ISO;
  // Multiplied in 64 bits: for example, 333,000 blocks of 2,048 bytes give 681,984,000.
  record->size = uint64_t{blocks} * blockSize;
  return 1;
}
