/*
 * Finds 7z archives by their 6-byte signature and sizes them from the start header. The
 * next-header offset at byte 12, plus its size at byte 20, plus the 32-byte start header give the
 * length. Sizing is refused for a major version other than 0, an empty next header, a sum that
 * would overflow or a size past the device's end.
 */
#include "raw/docs/File7zAnalyser.h"

#include <cstring>

#include "fs/FileTypeCode.h"
#include "raw/ByteWindowReader.h"
#include "storage/IStorageDev.h"

namespace {

constexpr uint8_t kSignature[6] = {0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C};
constexpr uint64_t kStartHeaderSize = 32;

}  // namespace

void File7zAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) {
  list.push_back(SignatureEntry{std::vector<uint8_t>(kSignature, kSignature + 6), this, 0});
}

int File7zAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  if (std::memcmp(sector, kSignature, sizeof kSignature) != 0) return 0;
  record->fileType = qm::FILE_TYPE_7Z;
  return 1;
}

int File7zAnalyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader reader(device, record->startSector);
  uint8_t major = 0;
  uint64_t nextOffset = 0, nextSize = 0;
  if (!reader.U8(6, &major) || !reader.Le64(12, &nextOffset) || !reader.Le64(20, &nextSize)) return 0;
  if (major != 0 || nextSize == 0) return 0;
  // The next header (the archive's directory) closes the file.
  if (nextOffset > ~0ull - kStartHeaderSize || nextSize > ~0ull - kStartHeaderSize - nextOffset) return 0;
  // Example: a next-header offset of 1000 and a size of 50 give 1000 + 50 + 32 = 1082 bytes.
  uint64_t size = nextOffset + nextSize + kStartHeaderSize;
  // An archive reaching past the device is a fragment whose directory is lost.
  uint64_t sectors = device->GetSectorCount();
  // The device check is skipped when sectors * kSectorSize would overflow.
  if (sectors <= ~0ull / kSectorSize && sectors * kSectorSize < size) return 0;
  record->size = size;
  return 1;
}
