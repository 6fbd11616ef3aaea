#include "raw/media/FileAnalyser_ogg.h"

#include <cstring>

#include "fs/FileTypeCode.h"
#include "raw/ByteWindowReader.h"

namespace {

constexpr uint64_t kPageHeaderMax = 27 + 255;
constexpr uint64_t kPageSizeMax = 65307;
constexpr uint64_t kLargestFragment = 3072;  // streams this small are mostly fragments

}  // namespace

void FileAnalyser_ogg::RegisterSignatures(std::vector<SignatureEntry>& list) { Register(list, {'O', 'g', 'g', 'S', 0x00}); }

int FileAnalyser_ogg::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  // Only a page that begins a logical stream starts a file.
  if (std::memcmp(sector, "OggS\0", 5) != 0 || !(sector[5] & 0x02)) return 0;
  if (std::memcmp(sector + 28, "\x80theora", 7) == 0)
    record->fileType = qm::FILE_TYPE_OGM;
  else if (std::memcmp(sector + 120, "\x80theora", 7) == 0)
    record->fileType = qm::FILE_TYPE_OGV;
  else
    record->fileType = qm::FILE_TYPE_OGG;
  return 1;
}

int FileAnalyser_ogg::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader reader(device, record->startSector);
  uint64_t position = 0;
  while (true) {
    const uint8_t* page = reader.ByteAt(position, kPageHeaderMax);
    if (!page || std::memcmp(page, "OggS\0", 5) != 0) break;
    uint64_t segments = page[26];
    uint64_t size = 27 + segments;
    for (uint64_t i = 0; i < segments; ++i) size += page[27 + i];
    if (size > kPageSizeMax) break;
    position += size;
  }
  if (position <= kLargestFragment) return 0;
  record->size = position;
  return 1;
}
