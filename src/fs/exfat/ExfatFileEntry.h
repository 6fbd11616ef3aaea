// One file or folder of an exFAT directory: a file entry, its stream
// extension and its name entries, in use or deleted, read and tested as a
// whole (structure and SetChecksum).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "storage/ByteSpan.h"

namespace qm::exfat {

constexpr size_t kExfatEntrySize = 32;

enum ExfatEntryType : uint8_t {
  EXFAT_ENTRY_END = 0x00,
  EXFAT_ENTRY_BITMAP = 0x81,
  EXFAT_ENTRY_UPCASE = 0x82,
  EXFAT_ENTRY_LABEL = 0x83,
  EXFAT_ENTRY_FILE = 0x85,
  EXFAT_ENTRY_STREAM = 0xC0,
  EXFAT_ENTRY_NAME = 0xC1,
};
constexpr uint8_t kExfatInUse = 0x80;

struct ExfatTimestamp {
  uint32_t packed = 0;
  uint8_t tenMs = 0;
  uint8_t utcOffset = 0;
};

struct ExfatFileEntry {
  bool deleted = false;
  uint16_t attributes = 0;
  ExfatTimestamp created;
  ExfatTimestamp modified;
  ExfatTimestamp accessed;
  uint8_t streamFlags = 0;
  uint16_t nameHash = 0;
  uint64_t validDataLength = 0;
  uint32_t firstCluster = 0;
  uint64_t dataLength = 0;
  std::u16string name;

  bool IsDirectory() const { return (attributes & 0x10) != 0; }
  // The clusters follow each other; the FAT holds no chain for them.
  bool NoFatChain() const { return (streamFlags & 0x02) != 0; }
  bool AllocationPossible() const { return (streamFlags & 0x01) != 0; }
};

// The SetChecksum over the entries of a set (its bytes 2 and 3 left out).
uint16_t ExfatSetChecksum(ByteSpan set);

// Reads the set whose file entry (0x85, or 0x05 when deleted) lies at
// offset of a directory's bytes. Returns the bytes the set spans, or 0
// when no valid set starts there: wrong entry types or in-use bits, fewer
// name entries than the name needs, a name with a NUL, a valid length
// beyond the data length, or a SetChecksum that does not match (that of
// a deleted set may be the one it had in use).
size_t ReadExfatFileEntry(ByteSpan directory, size_t offset, ExfatFileEntry* out);

}  // namespace qm::exfat
