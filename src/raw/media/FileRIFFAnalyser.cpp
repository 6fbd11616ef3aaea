#include "raw/media/FileRIFFAnalyser.h"

#include <cstring>

#include "fs/FileTypeCode.h"
#include "raw/ByteWindowReader.h"
#include "raw/CarveLimit.h"
#include "raw/docs/AsciiMatch.h"
#include "storage/ByteSpan.h"

namespace {

bool IsChunkId(const uint8_t* id) {
  for (int i = 0; i < 4; ++i) {
    if (id[i] < 0x20 || id[i] > 0x7E) return false;
  }
  return true;
}

// The kind from the form type (bytes 8-11) and the first chunk (12-15).
int32_t RiffKind(const uint8_t* sector) {
  const uint8_t* form = sector + 8;
  const uint8_t* chunk = sector + 12;
  auto is = [](const uint8_t* bytes, const char* text) { return MatchesIgnoreCase(bytes, text, 4); };
  // Broadcast WAV puts its "bext" chunk first, others a "JUNK" or "LIST".
  if (is(form, "WAVE") && IsChunkId(chunk)) return qm::FILE_TYPE_WAV;
  if (is(form, "AVI ") && is(chunk, "LIST")) return qm::FILE_TYPE_AVI;
  if (std::memcmp(form, "WEBP", 4) == 0 &&
      (std::memcmp(chunk, "VP8 ", 4) == 0 || std::memcmp(chunk, "VP8L", 4) == 0 || std::memcmp(chunk, "VP8X", 4) == 0))
    return qm::FILE_TYPE_WEBP;
  if (is(form, "ACON") && (is(chunk, "LIST") || is(chunk, "anih"))) return qm::FILE_TYPE_ANI;
  if (std::memcmp(form, "CMX1", 4) == 0 && std::memcmp(sector + 20, "{Corel Binary Meta File}", 24) == 0)
    return qm::FILE_TYPE_CMX;
  if (is(form, "CARC") && is(chunk, "vrsn")) return qm::FILE_TYPE_CORELDRAW_ARCHIVE;
  if (is(form, "CSL2") && is(chunk, "vrsn")) return qm::FILE_TYPE_COREL_SYMBOLS;
  static const char* const kCorelDraw[] = {"CDR7", "CDR8", "CDR9", "CDRA", "CDRB", "CDRC"};
  for (const char* cdr : kCorelDraw) {
    if (is(form, cdr) && is(chunk, "vrsn")) return qm::FILE_TYPE_CDR;
  }
  return qm::FILE_TYPE_RIFF;
}

// RF64: the RIFF size field is all ones and the "ds64" chunk, which must
// come first, holds the 64-bit size.
bool Rf64Size(ByteSpan s, uint64_t* size) {
  if (!s.Equals(0, "RF64", 4) || s.Le32At(4) != 0xFFFFFFFFu || !s.Equals(8, "WAVE", 4) || !s.Equals(12, "ds64", 4))
    return false;
  uint64_t riff = 0;
  if (s.Le32At(16) < 28 || !s.Le64(20, &riff) || riff < 4 || riff > ~0ull - 8) return false;
  *size = riff + 8;
  return true;
}

}  // namespace

void FileRIFFAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) {
  Register(list, "RIFF");
  Register(list, "RF64");
}

int FileRIFFAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  ByteSpan s(sector, 512);
  uint64_t size = 0;
  if (Rf64Size(s, &size)) {
    record->fileType = qm::FILE_TYPE_WAV;
    record->size = size;
    return 1;
  }
  if (std::memcmp(sector, "RIFF", 4) != 0) return 0;
  record->fileType = RiffKind(sector);
  // An AVI's size is found by following its chain.
  if (record->fileType != qm::FILE_TYPE_AVI) record->size = static_cast<uint64_t>(s.Le32At(4)) + 8;
  return 1;
}

int FileRIFFAnalyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader reader(device, record->startSector);
  const uint64_t limit = CarveLimit(device, record->startSector);
  uint32_t length = 0;
  if (!reader.Le32(4, &length)) return 0;
  uint64_t end = uint64_t{length} + 8 + (length & 1);
  // Each "AVIX" chunk follows the one before it, word-aligned.
  while (end < limit) {
    const uint8_t* next = reader.ByteAt(end, 12);
    if (!next || std::memcmp(next, "RIFF", 4) != 0 || std::memcmp(next + 8, "AVIX", 4) != 0) break;
    uint32_t more = ByteSpan(next, 12).Le32At(4);
    end += uint64_t{more} + 8 + (more & 1);
  }
  record->size = end;
  return 1;
}
