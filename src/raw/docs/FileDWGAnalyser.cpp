/*
 * Recognises DWG drawings by a six-character version string followed by two zero bytes, and sizes
 * them according to that version. AC1018 files are sized by searching for the second copy of the
 * header sentinel. AC1012 to AC1015 files are sized by the furthest section locator. AC1009 files
 * are recognised but never sized. Both sizing paths read through one ByteWindowReader opened at
 * the record's start sector.
 */
#include "raw/docs/FileDWGAnalyser.h"

#include <algorithm>
#include <cstring>

#include "fs/FileTypeCode.h"
#include "fs/ScanOptions.h"
#include "raw/ByteWindowReader.h"

namespace {

// Each version is registered as 8 bytes, the string padded with two zeros, matching the test in
// IsVersion.
constexpr const char* kVersions[] = {"AC1018", "AC1015", "AC1014", "AC1013", "AC1009", "AC1012"};
// Closes the 2004 format's file header; the file ends a fixed distance
// after its second copy.
constexpr uint8_t kHeaderSentinel[16] = {0x68, 0x40, 0xF8, 0xF7, 0x92, 0x2A, 0xB5, 0xEF,
                                         0x18, 0xDD, 0x0B, 0xF1, 0xF1, 0xBB, 0xE9, 0xEB};
// Opens the preview image of the R13-R2000 formats.
constexpr uint8_t kImageSentinel[16] = {0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36, 0x28, 0x28,
                                        0x9D, 0x57, 0xCA, 0x3F, 0x9D, 0x44, 0x10, 0x2B};
// The 2004 search also stops at the scan option's maximum raw file size, whichever is smaller.
constexpr uint64_t kSearchCap = 524288000;  // 500 MiB
constexpr uint64_t kTrailerAfterSentinel = 108;
constexpr uint32_t kMaxLocators = 100;
// Locator entries start here, 9 bytes each: byte 0 is not read, then a 4-byte offset and a 4-byte
// length.
constexpr uint64_t kLocatorsOffset = 25;
constexpr uint64_t kLocatorSize = 9;

bool IsVersion(const uint8_t* bytes, const char* version) {
  return std::memcmp(bytes, version, 6) == 0 && bytes[6] == 0 && bytes[7] == 0;
}

// Searches the sentinel from offset 144 on. Stops at the cap, or where
// the data cannot be read once past the first sector.
int SizeFrom2004Header(ByteWindowReader& reader, uint64_t* size) {
  // The first copy of the sentinel must sit at byte 128, or the file is not sized.
  const uint8_t* first = reader.ByteAt(128, 16);
  if (!first || std::memcmp(first, kHeaderSentinel, 16) != 0) return 0;
  const uint64_t limit = std::min<uint64_t>(kSearchCap, GetScanOptions().maxRawFileSize);
  uint64_t position = 144;
  while (position < limit) {
    ByteSpan span = reader.SpanAt(position);
    // Each span covers at most one reader window, so the inner loop stops at the window boundary
    // and the outer loop fetches the next span.
    uint64_t windowEnd = (position / ByteWindowReader::kWindowBytes + 1) * ByteWindowReader::kWindowBytes;
    uint64_t stop = std::min(limit, windowEnd);
    const uint64_t spanStart = position;
    for (; position < stop; ++position) {
      size_t at = static_cast<size_t>(position - spanStart);
      // A span too short for a sentinel means the readable data ended. Within the first 512 bytes
      // the file is refused; later, the size is where reading stopped.
      if (span.size() < at + 16) {
        if (position <= 512) return 0;
        *size = position;
        return 1;
      }
      if (span.data()[at] == kHeaderSentinel[0] && std::memcmp(span.data() + at, kHeaderSentinel, 16) == 0) {
        *size = position + kTrailerAfterSentinel;
        return 1;
      }
    }
  }
  *size = position;
  return 1;
}

// R13 to R2000: the section locator that reaches furthest ends the file.
int SizeFromLocators(ByteWindowReader& reader, uint64_t* size) {
  uint32_t imageOffset = 0, count = 0;
  // The image offset is read at byte 13 and the locator count at byte 21.
  if (!reader.Le32(13, &imageOffset) || !reader.Le32(21, &count)) return 0;
  if (imageOffset == 0 || count < 1 || count > kMaxLocators) return 0;
  const uint8_t* image = reader.ByteAt(imageOffset, 16);
  if (!image || std::memcmp(image, kImageSentinel, 16) != 0) return 0;
  uint32_t bestOffset = 0, bestLength = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* locator = reader.ByteAt(kLocatorsOffset + i * kLocatorSize, kLocatorSize);
    if (!locator) return 0;
    ByteSpan entry(locator, kLocatorSize);
    uint32_t offset = entry.Le32At(1);
    // The first entry seeds the best; later ones replace it only with a larger offset, so on a tie
    // the earlier length is kept.
    if (i == 0 || offset > bestOffset) {
      bestOffset = offset;
      bestLength = entry.Le32At(5);
    }
  }
  // Example: a furthest locator at offset 60000 with length 4000 gives a size of 64000.
  if (bestOffset == 0 || bestLength == 0) return 0;
  *size = static_cast<uint64_t>(bestOffset) + bestLength;
  return 1;
}

}  // namespace

void FileDWGAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) {
  for (const char* version : kVersions) {
    std::vector<uint8_t> bytes(version, version + 6);
    bytes.resize(8, 0);
    list.push_back(SignatureEntry{bytes, this, 0});
  }
}

int FileDWGAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  for (const char* version : kVersions) {
    if (IsVersion(sector, version)) {
      record->fileType = qm::FILE_TYPE_DWG;
      return 1;
    }
  }
  return 0;
}

int FileDWGAnalyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader reader(device, record->startSector);
  // The version is read again from the device, because the header check does not store it in the
  // record.
  const uint8_t* head = reader.ByteAt(0, 8);
  if (!head) return 0;
  uint64_t size = 0;
  int ok = 0;
  if (IsVersion(head, "AC1018"))
    ok = SizeFrom2004Header(reader, &size);
  else if (IsVersion(head, "AC1015") || IsVersion(head, "AC1014") || IsVersion(head, "AC1013") ||
           IsVersion(head, "AC1012"))
    ok = SizeFromLocators(reader, &size);
  // Release 11/12 files ("AC1009") cannot be sized.
  if (!ok) return 0;
  record->size = size;
  return 1;
}
