/*
 * Recognises DjVu files by their 8-byte signature and sizes them from the big-endian FORM length
 * at byte 8. Lengths from 12 to 500 MiB are accepted.
 */
#include "raw/docs/FileAnalyser_djv.h"

#include <cstring>

#include "fs/FileTypeCode.h"
#include "raw/ByteWindowReader.h"

namespace {

constexpr uint32_t kMinimumForm = 12;
constexpr uint32_t kMaximumForm = 524288000;  // 500 MiB

}  // namespace

void FileAnalyser_djv::RegisterSignatures(std::vector<SignatureEntry>& list) { Register(list, "AT&TFORM"); }

int FileAnalyser_djv::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  if (std::memcmp(sector, "AT&TFORM", 8) != 0) return 0;
  record->fileType = qm::FILE_TYPE_DJV;
  return 1;
}

int FileAnalyser_djv::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader reader(device, record->startSector);
  uint32_t length = 0;
  // The FORM length counts from after itself: 12 bytes precede the body.
  if (!reader.Be32(8, &length) || length < kMinimumForm || length > kMaximumForm) return 0;
  // Example: a length of 1000 gives a size of 1012.
  record->size = static_cast<uint64_t>(length) + 12;
  return 1;
}
