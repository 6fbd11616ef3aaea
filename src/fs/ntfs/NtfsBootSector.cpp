/*
 * Recognises an NTFS boot sector by fixed checks and reads its geometry fields. ReadNtfsBootSector
 * checks nothing itself, so callers run IsNtfsBootSector first; RecordBytes turns the signed
 * records field into a byte count.
 */
#include "fs/ntfs/NtfsBootSector.h"

#include <initializer_list>

#include "storage/IStorageDev.h"

uint64_t NtfsBootSectorInfo::RecordBytes() const {
  if (clustersPerRecord == 0) return 1024;
  if (clustersPerRecord < 0) {
    // A negative field is a power-of-two exponent: -10 gives shift 10 and 1024 bytes, and shifts
    // of 32 or more (down to -128) give 0.
    int shift = -clustersPerRecord;
    return shift < 32 ? (uint64_t{1} << shift) : 0;
  }
  return static_cast<uint64_t>(clustersPerRecord) * kSectorSize * sectorsPerCluster;
}

bool IsNtfsBootSector(ByteSpan s) {
  if (!s.Has(0, kSectorSize)) return false;
  static const char kOem[] = "NTFS    ";
  for (int i = 0; i < 8; ++i) {
    // ASCII case only: the name is ASCII, and this runs for every sector.
    const uint8_t c = s.U8At(3 + i);
    if ((c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c) != kOem[i]) return false;
  }
  if (s.Le16At(11) != 512) return false;
  if (s.Le16At(14) != 0) return false;
  uint8_t spc = s.U8At(13);
  // Only powers of two from 1 to 128 pass: 12 & 11 is 8 and fails, while 8 & 7 is 0 and passes.
  if (spc == 0 || spc > 128 || (spc & (spc - 1)) != 0) return false;
  for (size_t off : {16, 17, 18, 19, 20, 22, 23, 32, 33, 34, 35}) {
    if (s.U8At(off) != 0) return false;
  }
  return s.U8At(510) == 0x55 && s.U8At(511) == 0xAA;
}

bool IsNtfsBootSector(const uint8_t* sector) { return IsNtfsBootSector(ByteSpan(sector, kSectorSize)); }

NtfsBootSectorInfo ReadNtfsBootSector(ByteSpan s) {
  NtfsBootSectorInfo b;
  b.sectorsPerCluster = s.U8At(13);
  b.totalSectors = s.Le32At(40);
  b.mftCluster = s.Le64At(48);
  b.mftMirrCluster = s.Le64At(56);
  b.clustersPerRecord = static_cast<int8_t>(s.U8At(64));
  b.serial = s.Le64At(72);
  return b;
}
