#include "raw/docs/FileZIPAnalyser.h"

#include <cstring>

#include "fs/ScanOptions.h"
#include "raw/ByteWindowReader.h"

namespace {

constexpr uint16_t kMaxMethod = 10;
constexpr uint16_t kMaxNameLength = 1040;

// Length of the valid record at offset, or 0 when none stands there.
uint64_t RecordLength(ByteWindowReader& reader, uint64_t offset) {
  const uint8_t* p = reader.ByteAt(offset, 46);
  if (!p) p = reader.ByteAt(offset, 22);  // an end record may close the device
  if (!p || p[0] != 'P' || p[1] != 'K') return 0;
  if (p[2] == 3 && p[3] == 4) {
    p = reader.ByteAt(offset, 30);
    if (!p) return 0;
    ByteSpan local(p, 30);
    uint16_t nameLength = local.Le16At(26);
    if (local.Le16At(8) > kMaxMethod || nameLength > kMaxNameLength) return 0;
    return 30ull + nameLength + local.Le16At(28) + local.Le32At(18);
  }
  if (p[2] == 1 && p[3] == 2) {
    p = reader.ByteAt(offset, 46);
    if (!p) return 0;
    ByteSpan central(p, 46);
    return 46ull + central.Le16At(28) + central.Le16At(30) + central.Le16At(32);
  }
  if (p[2] == 5 && p[3] == 6) return 22ull + ByteSpan(p, 22).Le16At(20);
  return 0;
}

}  // namespace

void FileZIPAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) { Register(list, {'P', 'K', 0x03, 0x04}); }

int FileZIPAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  if (std::memcmp(sector, "PK\x03\x04", 4) != 0) return 0;
  // Office documents stored as ZIP keep the archive type.
  record->fileType = 67;
  return 1;
}

int FileZIPAnalyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader reader(device, record->startSector);
  uint64_t position = RecordLength(reader, 0);
  if (position == 0) return 0;
  const uint64_t limit = GetScanOptions().maxRawFileSize;
  while (position <= limit) {
    uint64_t length = RecordLength(reader, position);
    if (length == 0) break;
    position += length;
  }
  record->size = position;
  return 1;
}
