/*
 * Validates an icon or cursor directory of 1 to 16 entries in the first sector and sizes the file
 * as 6 header bytes plus, per entry, its data size and 16 directory bytes.
 */
#include "raw/images/FileICOAnalyser.h"

#include "fs/FileTypeCode.h"
#include "storage/ByteSpan.h"
#include "storage/IStorageDev.h"

namespace {

constexpr uint16_t kMaxImages = 16;
constexpr uint32_t kMaxImageField = 0xA00001;  // data size and offset stay below
constexpr uint64_t kTooLarge = 0x100001;

}  // namespace

void FileICOAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) {
  Register(list, {0x00, 0x00, 0x01, 0x00});
  Register(list, {0x00, 0x00, 0x02, 0x00});
}

int FileICOAnalyser::CheckHeader(const uint8_t* s, CRawFileInfo* record, CRAWSearchController*) {
  ByteSpan h(s, kSectorSize);
  if (h.Le16At(0) != 0) return 0;
  uint16_t kind = h.Le16At(2);
  if (kind != 1 && kind != 2) return 0;
  uint16_t count = h.Le16At(4);
  if (count < 1 || count > kMaxImages) return 0;
  uint64_t size = 6;
  for (uint16_t i = 0; i < count; ++i) {
    size_t e = 6 + size_t{i} * 16;  // 16 entries end at byte 262: inside the sector
    // Each entry needs nonzero width and height bytes and a zero reserved byte, and a value of at
    // most 256 at offset 6.
    if (h.U8At(e) == 0 || h.U8At(e + 1) == 0 || h.U8At(e + 3) != 0) return 0;
    if (h.Le16At(e + 6) > 256) return 0;
    uint32_t bytes = h.Le32At(e + 8);
    if (bytes >= kMaxImageField || h.Le32At(e + 12) >= kMaxImageField) return 0;
    size += uint64_t{bytes} + 16;
  }
  // e.g. two entries of 1000 bytes give 6 + 2 × 1016 = 2038.
  if (size >= kTooLarge) return 0;
  record->fileType = kind == 1 ? GetType() : qm::FILE_TYPE_CUR;
  record->size = size;
  return 1;
}
