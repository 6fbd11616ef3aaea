/*
 * Recognises Outlook Express folder files by any of five leading byte patterns, each registered as
 * its own signature. The size is taken from the 32-bit field at byte 124 of the first sector.
 * Nothing beyond the leading pattern is checked before the size is read.
 */
#include "raw/docs/FileDBXAnalyser.h"

#include <cstring>

#include "fs/FileTypeCode.h"
#include "storage/ByteSpan.h"

namespace {

// Class ids of the folder, message, offline and "Folders.dbx" kinds.
constexpr uint8_t kClassIds[4][16] = {
    {0xCF, 0xAD, 0x12, 0xFE, 0xC5, 0xFD, 0x74, 0x6F, 0x66, 0xE3, 0xD1, 0x11, 0x9A, 0x4E, 0x00, 0xC0},
    {0xCF, 0xAD, 0x12, 0xFE, 0xC6, 0xFD, 0x74, 0x6F, 0x66, 0xE3, 0xD1, 0x11, 0x9A, 0x4E, 0x00, 0xC0},
    {0xCF, 0xAD, 0x12, 0xFE, 0xC7, 0xFD, 0x74, 0x6F, 0x66, 0xE3, 0xD1, 0x11, 0x9A, 0x4E, 0x00, 0xC0},
    {0xCF, 0xAD, 0x12, 0xFE, 0x30, 0x9D, 0xFE, 0x26, 0x8F, 0x1A, 0xD2, 0x11, 0xAA, 0xBF, 0x00, 0x60},
};
constexpr uint8_t kJmf[8] = {'J', 'M', 'F', '6', 0x03, 0x00, 0x10, 0x00};

}  // namespace

void FileDBXAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) {
  list.push_back(SignatureEntry{std::vector<uint8_t>(kJmf, kJmf + 8), this, 0});
  // The JMF pattern is 8 bytes, the class ids 16 each.
  for (const auto& id : kClassIds) list.push_back(SignatureEntry{std::vector<uint8_t>(id, id + 16), this, 0});
}

int FileDBXAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  bool known = std::memcmp(sector, kJmf, sizeof kJmf) == 0;
  // known stays true once any pattern has matched.
  for (const auto& id : kClassIds) known = known || std::memcmp(sector, id, 16) == 0;
  if (!known) return 0;
  record->fileType = qm::FILE_TYPE_DBX;
  record->size = ByteSpan(sector, 512).Le32At(124);
  return 1;
}
