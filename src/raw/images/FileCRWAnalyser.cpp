/*
 * Recognises CRW by 'II' plus the 'HEAPCCDR' tag at offset 6, and sizes it by searching between 1
 * MiB and 30 MiB for a trailer candidate.
 */
#include "raw/images/FileCRWAnalyser.h"

#include <cstring>

#include "raw/ByteWindowReader.h"

namespace {

// The trailer lies between 1 MiB and 30 MiB into the file.
constexpr uint64_t kFirst = 0x100000;
constexpr uint64_t kLimit = 0x1E00000;
constexpr int64_t kTrailerDistance = 72;

}  // namespace

void FileCRWAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) { Register(list, std::string("II")); }

int FileCRWAnalyser::CheckHeader(const uint8_t* s, CRawFileInfo* record, CRAWSearchController*) {
  if (s[0] != 'I' || s[1] != 'I' || std::memcmp(s + 6, "HEAPCCDR", 8) != 0) return 0;
  record->fileType = GetType();
  return 1;
}

int FileCRWAnalyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader r(device, record->startSector);
  const uint8_t pattern[] = {'\n', '0'};
  for (uint64_t from = kFirst; from < kLimit;) {
    int64_t at = r.Find(pattern, sizeof(pattern), from, kLimit);
    if (at < 0) return 0;
    uint32_t back;
    if (!r.Le32(static_cast<uint64_t>(at) + 10, &back)) return 0;
    // A match at 'at' is the trailer when the value 10 bytes after it equals at - 58, so the file
    // end at at+14 lies 72 past it; e.g. at = 0x200000 needs back = 0x1FFFC6.
    if (at + 14 - static_cast<int64_t>(back) == kTrailerDistance) {
      record->size = static_cast<uint64_t>(at) + 14;
      return 1;
    }
    from = static_cast<uint64_t>(at) + 1;
  }
  return 0;
}
