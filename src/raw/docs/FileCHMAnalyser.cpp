/*
 * Recognises compiled help files in CheckHeader. It needs the signature, a header length of 96,
 * two fixed GUIDs, and a header section at byte 96 with its magic and zero fields. The file size
 * is then taken from the 64-bit field 8 bytes into that section.
 */
#include "raw/docs/FileCHMAnalyser.h"

#include <cstring>

#include "fs/FileTypeCode.h"
#include "storage/ByteSpan.h"

namespace {

constexpr uint32_t kHeaderLength = 96;
// {7C01FD10-7BAA-11D0-9E0C-00A0C922E6EC} and {7C01FD11-...}, stored order.
constexpr uint8_t kGuid1[16] = {0x10, 0xFD, 0x01, 0x7C, 0xAA, 0x7B, 0xD0, 0x11,
                                0x9E, 0x0C, 0x00, 0xA0, 0xC9, 0x22, 0xE6, 0xEC};
constexpr uint8_t kGuid2[16] = {0x11, 0xFD, 0x01, 0x7C, 0xAA, 0x7B, 0xD0, 0x11,
                                0x9E, 0x0C, 0x00, 0xA0, 0xC9, 0x22, 0xE6, 0xEC};
constexpr uint32_t kSectionMagic = 0x1FE;

}  // namespace

void FileCHMAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) { Register(list, "ITSF"); }

int FileCHMAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  ByteSpan header(sector, 512);
  // The header section right after the header holds the file's length.
  const size_t section = kHeaderLength;
  // Every field read lies in the first 512 bytes; the furthest, at section + 20, ends at byte 120.
  if (std::memcmp(sector, "ITSF", 4) != 0 || header.Le32At(8) != kHeaderLength ||
      std::memcmp(sector + 24, kGuid1, 16) != 0 || std::memcmp(sector + 40, kGuid2, 16) != 0 ||
      header.Le32At(section) != kSectionMagic || header.Le32At(section + 4) != 0 ||
      header.Le32At(section + 16) != 0 || header.Le32At(section + 20) != 0)
    return 0;
  record->fileType = qm::FILE_TYPE_CHM;
  record->size = header.Le64At(section + 8);
  return 1;
}
