/*
 * Accepts a sector whose first atom type, at offset 4, is "moov" or "mdat", or begins "ftypqt".
 * ComputeSize walks the top-level atoms from offset 0, reading each one's big-endian size. The
 * walk stops at an unreadable, unknown or badly sized atom. The file ends where the last accepted
 * atom ends.
 */
#include "raw/media/FileMOVAnalyser.h"

#include <cstring>

#include "raw/ByteWindowReader.h"

namespace {

// This is the same code that the constructor passes to the base class.
constexpr int32_t kTypeMOV = 39;

// Only these seven types are accepted, at any position, including "ftyp".
bool IsMovieAtom(const uint8_t* type) {
  static const char* const kTypes[] = {"free", "skip", "mdat", "pnot", "moov", "wide", "ftyp"};
  for (const char* t : kTypes) {
    if (std::memcmp(type, t, 4) == 0) return true;
  }
  return false;
}

}  // namespace

// Two zero bytes are the high half of a 32-bit atom size under 65536, so CheckHeader does the real
// filtering.
void FileMOVAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) { Register(list, {0x00, 0x00}); }

int FileMOVAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  if (std::memcmp(sector + 4, "moov", 4) != 0 && std::memcmp(sector + 4, "mdat", 4) != 0 &&
      std::memcmp(sector + 4, "ftypqt", 6) != 0)
    return 0;
  record->fileType = kTypeMOV;
  return 1;
}

int FileMOVAnalyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader reader(device, record->startSector);
  uint64_t position = 0;
  while (true) {
    const uint8_t* header = reader.ByteAt(position, 8);
    if (!header) break;
    ByteSpan atom(header, 8);
    uint64_t size = atom.Be32At(0);
    if (size == 1) {
      // The 64-bit size must at least cover its own 16-byte header, or the
      // walk would stand still.
      if (!reader.Be64(position + 8, &size) || size < 16) break;
    } else if (size < 8 || size >= 0x80000000u) {
      // A size of 0 (runs to end), a size under 8, and 32-bit sizes of 2 GiB or more all end the
      // walk.
      break;
    }
    // This check keeps position + size from wrapping past 2^64.
    if (!IsMovieAtom(header + 4) || size > ~0ull - position) break;
    position += size;
  }
  // Example: ftyp 32, moov 1000 and mdat 5000 bytes, then zeros, give 6032.
  record->size = position;
  return 1;
}
