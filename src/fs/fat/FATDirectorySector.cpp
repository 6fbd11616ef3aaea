#include "fs/fat/FATDirectorySector.h"

#include "fs/fat/FATDirEntry.h"

#include <cstring>

namespace {

// True when some byte of v is below n (n at most 128).
constexpr bool HasByteBelow(uint64_t v, uint8_t n) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  return ((v - kOnes * n) & ~v & (kOnes * 0x80)) != 0;
}

constexpr bool HasByte(uint64_t v, uint8_t b) { return HasByteBelow(v ^ (0x0101010101010101ull * b), 1); }

}  // namespace

// What an entry must show to pass the strict entry test, in a few loads:
// a long-name entry, or no 0x40 attribute bit and, unless it is a label, a
// name without a leading space, control bytes or 0xFF. Most sectors of
// file data fail here.
bool MayStartDirectorySector(const uint8_t* e) {
  const uint8_t attr = e[11];
  if (attr == kLongNameAttr) return true;
  if (attr & 0x40) return false;
  if (attr == kVolumeLabelAttr) return true;
  if (e[0] == ' ') return false;
  uint64_t head;
  uint32_t tail;
  std::memcpy(&head, e, sizeof head);
  std::memcpy(&tail, e + 7, sizeof tail);  // name bytes 7 to 10
  const uint64_t rest = tail | 0x2020202000000000ull;
  return !HasByteBelow(head, 0x1A) && !HasByte(head, 0xFF) && !HasByteBelow(rest, 0x1A) && !HasByte(rest, 0xFF);
}

DirectorySectorClass ClassifyDirectorySector(ByteSpan sector) {
  DirectorySectorClass result;
  // A sector whose first entry fails is no directory (see the walk below).
  if (!sector.Has(0, kDirEntrySize) || !MayStartDirectorySector(sector.data())) return result;
  bool sawDot = false;
  bool sawDotDot = false;
  bool bad = false;
  bool haveLiveCluster = false;
  uint32_t lastLiveCluster = 0;
  for (size_t i = 0; i < 16; ++i) {
    const CFATDirEntry entry(sector.Slice(i * kDirEntrySize, kDirEntrySize));
    if (!entry.IsValid(true)) {
      // An all-zero entry ends a directory; anything else invalid marks the
      // sector as not a directory, unless it is a folder's first sector.
      const bool endOfDirectory = entry.IsAllZero() && (result.entryCount > 0 || (sawDot && sawDotDot));
      if (!endOfDirectory) bad = true;
      break;
    }
    if (entry.IsLongNameEntry()) continue;
    if (i == 0 && entry.IsDotEntry()) {
      sawDot = true;
      result.selfCluster = entry.GetFirstCluster();
      continue;
    }
    if (i == 1 && entry.IsDotDotEntry()) {
      sawDotDot = true;
      result.parentCluster = entry.GetFirstCluster();
      continue;
    }
    ++result.entryCount;
    if (!entry.IsDeleted()) {
      // Two live entries sharing a cluster cannot both be real.
      if (haveLiveCluster && entry.GetFirstCluster() == lastLiveCluster) {
        bad = true;
        break;
      }
      haveLiveCluster = true;
      lastLiveCluster = entry.GetFirstCluster();
    }
  }
  if (sawDot && sawDotDot) {
    result.kind = DirectorySectorClass::kFolderHead;
  } else {
    result.selfCluster = kNoCluster;
    result.parentCluster = kNoCluster;
    result.kind = (bad || result.entryCount < 2) ? DirectorySectorClass::kNotDirectory : DirectorySectorClass::kFolderPart;
  }
  return result;
}
