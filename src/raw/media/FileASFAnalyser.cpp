/*
 * Sizes an ASF file by stepping over its top-level objects in a fixed order and adding each
 * object's 64-bit size from its header. CheckHeader matches only the header object's GUID.
 * ComputeSize reads each object's 24-byte header through ReadObjectHeader at the running offset.
 */
#include "raw/media/FileASFAnalyser.h"

#include <cstring>
#include <iterator>

#include "fs/FileTypeCode.h"
#include "fs/ScanOptions.h"
#include "storage/ByteSpan.h"
#include "storage/IStorageDev.h"

namespace {

// GUIDs in their stored byte order.
constexpr uint8_t kHeaderObject[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                       0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr uint8_t kDataObject[16] = {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                     0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr uint8_t kSimpleIndexObject[16] = {0x90, 0x08, 0x00, 0x33, 0xB1, 0xE5, 0xCF, 0x11,
                                            0x89, 0xF4, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xCB};

// Reads the 24-byte object header (GUID and 64-bit size) at a file offset:
// the sector holding it, and the next one when the header crosses into it.
bool ReadObjectHeader(IStorageDev* device, uint64_t startSector, uint64_t position, uint8_t* out) {
  uint8_t sectors[2 * kSectorSize];
  uint64_t sector = position / kSectorSize;
  // Keeps startSector + sector from wrapping around.
  if (sector > ~0ull - startSector) return false;
  size_t within = static_cast<size_t>(position % kSectorSize);
  // With 512-byte sectors, offset 1000 is sector 1 at 488, and 488 + 24 > 512 needs the next
  // sector too.
  uint64_t count = within + 24 > kSectorSize ? 2 : 1;
  if (!device->ReadSectors(sectors, startSector + sector, count)) return false;
  std::memcpy(out, sectors + within, 24);
  return true;
}

}  // namespace

void FileASFAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) {
  list.push_back(SignatureEntry{std::vector<uint8_t>(std::begin(kHeaderObject), std::end(kHeaderObject)), this, 0});
}

int FileASFAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  if (std::memcmp(sector, kHeaderObject, 16) != 0) return 0;
  record->fileType = qm::FILE_TYPE_ASF;
  return 1;
}

int FileASFAnalyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  // The expected order: the object found at each step must be the one at that index.
  static const uint8_t* const kObjects[] = {kHeaderObject, kDataObject, kSimpleIndexObject};
  const uint64_t limit = GetScanOptions().maxRawFileSize;
  uint64_t position = 0;
  for (int i = 0; i < 3; ++i) {
    uint8_t header[24];
    bool found = ReadObjectHeader(device, record->startSector, position, header) &&
                 std::memcmp(header, kObjects[i], 16) == 0;
    if (!found) {
      if (i < 2) return 0;  // header and data objects are mandatory; the index is not
      break;
    }
    // Bytes 16 to 23 hold the object's size; adding it to position moves to the start of the next
    // object.
    uint64_t size = ByteSpan(header, 24).Le64At(16);
    if (size > ~0ull - position) return 0;
    position += size;
    if (position > limit) {
      // Past 4 GiB the size is set to limit; below that, position is kept even though it exceeds
      // limit.
      if (position > 0x100000000ull) position = limit;
      record->cut = true;
      break;
    }
  }
  // Without an index object the size ends after the data object.
  record->size = position;
  return 1;
}
