// A read-only view of a sector that may be a FAT boot sector. The FAT type
// is decided once, when the view is attached, from the type label and a few
// BPB fields; every accessor answers 0 for a sector that is not FAT.
#pragma once

#include <cstdint>

#include "fs/FileSystemTypes.h"
#include "storage/ByteSpan.h"

class CFATBootSector {
public:
  CFATBootSector() = default;
  explicit CFATBootSector(ByteSpan sector) { Attach(sector); }

  // The span must stay valid while the view is used.
  void Attach(ByteSpan sector);

  int GetType() const { return type_; }  // FS_FAT12, FS_FAT16, FS_FAT32 or FS_UNKNOWN
  bool IsFat() const { return type_ != FS_UNKNOWN; }

  uint8_t GetSectorsPerCluster() const;
  uint16_t GetReservedSectors() const;
  uint8_t GetFatCount() const;
  uint16_t GetRootEntries() const;
  uint32_t GetSectorsPerFat() const;
  uint32_t GetRootCluster() const;  // FAT32 only
  uint32_t GetTotalSectors() const;

private:
  int Recognise() const;

  ByteSpan sector_;
  int type_ = FS_UNKNOWN;
};
