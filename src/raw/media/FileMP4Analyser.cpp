#include "raw/media/FileMP4Analyser.h"

#include "fs/ScanOptions.h"
#include "raw/ByteWindowReader.h"
#include "raw/docs/AsciiMatch.h"

namespace {

constexpr int32_t kTypeMP4 = 41;
constexpr int32_t kType3GP = 1;
constexpr int kMaxBoxes = 500;

bool IsTopLevelBox(const uint8_t* type) {
  static const char* const kTypes[] = {"mdat", "moov", "free", "moof", "mfra"};
  for (const char* t : kTypes) {
    if (MatchesIgnoreCase(type, t, 4)) return true;
  }
  return false;
}

}  // namespace

void FileMP4Analyser::RegisterSignatures(std::vector<SignatureEntry>& list) { Register(list, {0x00, 0x00}); }

int FileMP4Analyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  static const char* const kMP4[] = {"ftypisom", "ftypmp42", "ftypM4V "};
  static const char* const k3GP[] = {"ftyp3g2a", "ftyp3gp4", "ftyp3gp5"};
  for (const char* brand : kMP4) {
    if (MatchesIgnoreCase(sector + 4, brand, 8)) {
      record->fileType = kTypeMP4;
      return 1;
    }
  }
  for (const char* brand : k3GP) {
    if (MatchesIgnoreCase(sector + 4, brand, 8)) {
      record->fileType = kType3GP;
      return 1;
    }
  }
  return 0;
}

int FileMP4Analyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader reader(device, record->startSector);
  uint32_t first = 0;
  if (!reader.Be32(0, &first) || first == 0 || first == 0xFFFFFFFFu) return 0;
  const uint64_t limit = GetScanOptions().maxRawFileSize;
  uint64_t position = first;
  for (int i = 0; i < kMaxBoxes && position <= limit; ++i) {
    const uint8_t* header = reader.ByteAt(position, 8);
    if (!header) break;
    uint32_t size = ByteSpan(header, 8).Be32At(0);
    // A size of 1 announces a 64-bit size, which this walk does not follow:
    // the file is taken to end before such a box.
    if (size < 8 || size == 0xFFFFFFFFu || !IsTopLevelBox(header + 4)) break;
    position += size;
  }
  record->size = position;
  return 1;
}
