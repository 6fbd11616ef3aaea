/*
 * Classifies a 512-byte sector as a FAT12, FAT16 or FAT32 boot sector once, on Attach, and reads
 * BPB fields from it; each getter checks the stored type, so a sector that failed recognition
 * yields 0.
 */
#include "fs/fat/FATBootSector.h"

#include <cctype>

namespace {

// Byte offsets of BPB fields; the type label sits at 54 on FAT12/16 and at 82 on FAT32.
constexpr size_t kSecPerClus = 13;
constexpr size_t kRsvdSecCnt = 14;
constexpr size_t kNumFats = 16;
constexpr size_t kRootEntCnt = 17;
constexpr size_t kTotSec16 = 19;
constexpr size_t kFatSz16 = 22;
constexpr size_t kTotSec32 = 32;
constexpr size_t kFatSz32 = 36;
constexpr size_t kRootClus = 44;
constexpr size_t kFilSysType = 54;
constexpr size_t kFilSysType32 = 82;

bool LabelIs(ByteSpan s, size_t offset, const char* label) {
  if (!s.Has(offset, 8)) return false;
  for (size_t i = 0; i < 8; ++i) {
    // Sector bytes are upper-cased before the comparison, so a lower-case label still matches.
    if (std::toupper(s.data()[offset + i]) != static_cast<unsigned char>(label[i])) return false;
  }
  return true;
}

bool IsPowerOfTwoUpTo128(uint8_t v) { return v != 0 && v <= 128 && (v & (v - 1)) == 0; }

// Accepts 224 to 2048 root entries in multiples of 16, filling whole 512-byte sectors of 32-byte
// entries.
bool RootEntriesPlausible(uint16_t e) { return e >= 224 && e <= 2048 && e % 16 == 0; }

}  // namespace

void CFATBootSector::Attach(ByteSpan sector) {
  sector_ = sector;
  type_ = Recognise();
}

int CFATBootSector::Recognise() const {
  const ByteSpan& s = sector_;
  if (!s.Has(0, 512) || s.U8At(510) != 0x55 || s.U8At(511) != 0xAA) return FS_UNKNOWN;
  const uint8_t fats = s.U8At(kNumFats);
  const uint8_t spc = s.U8At(kSecPerClus);
  // Only volumes with exactly two FATs and 1, 2, 4 up to 128 sectors per cluster go on to the
  // label tests.
  if (fats != 2 || !IsPowerOfTwoUpTo128(spc)) return FS_UNKNOWN;
  const uint16_t rootEntries = s.Le16At(kRootEntCnt);
  const uint16_t fatSz16 = s.Le16At(kFatSz16);
  // The tests are tried in this order; the first that passes decides.
  if (LabelIs(s, kFilSysType, "FAT12   ") && RootEntriesPlausible(rootEntries) && fatSz16 >= 1 && fatSz16 <= 200)
    return FS_FAT12;
  // FAT16 sets no upper bound on the FAT size, unlike the 200-sector limit for FAT12.
  if (LabelIs(s, kFilSysType, "FAT16   ") && RootEntriesPlausible(rootEntries) && fatSz16 != 0) return FS_FAT16;
  if (LabelIs(s, kFilSysType32, "FAT32   ") && s.Le32At(kFatSz32) != 0) return FS_FAT32;
  return FS_UNKNOWN;
}

uint8_t CFATBootSector::GetSectorsPerCluster() const { return IsFat() ? sector_.U8At(kSecPerClus) : 0; }

uint16_t CFATBootSector::GetReservedSectors() const { return IsFat() ? sector_.Le16At(kRsvdSecCnt) : 0; }

uint8_t CFATBootSector::GetFatCount() const { return IsFat() ? sector_.U8At(kNumFats) : 0; }

uint16_t CFATBootSector::GetRootEntries() const { return IsFat() ? sector_.Le16At(kRootEntCnt) : 0; }

uint32_t CFATBootSector::GetSectorsPerFat() const {
  if (!IsFat()) return 0;
  return type_ == FS_FAT32 ? sector_.Le32At(kFatSz32) : sector_.Le16At(kFatSz16);
}

uint32_t CFATBootSector::GetRootCluster() const { return type_ == FS_FAT32 ? sector_.Le32At(kRootClus) : 0; }

uint32_t CFATBootSector::GetTotalSectors() const {
  switch (type_) {
    case FS_FAT12:
      return sector_.Le16At(kTotSec16);
    case FS_FAT16: {
      const uint16_t small = sector_.Le16At(kTotSec16);
      // A FAT16 volume whose 16-bit count is 0, such as one of 1,000,000 sectors, keeps its total
      // in the 32-bit field.
      return small != 0 ? small : sector_.Le32At(kTotSec32);
    }
    case FS_FAT32:
      return sector_.Le32At(kTotSec32);
    default:
      return 0;
  }
}
