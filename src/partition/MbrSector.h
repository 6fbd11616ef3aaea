// The partition table of an MBR or of an extended boot record: four
// 16-byte entries at offset 446 and the 0x55 0xAA signature.
#pragma once

#include <cstdint>

#include "storage/ByteSpan.h"

constexpr uint8_t kPartitionTypeExtended = 0x05;
constexpr uint8_t kPartitionTypeExtendedLba = 0x0F;
constexpr uint8_t kPartitionTypeDynamicDisk = 0x42;
constexpr uint8_t kPartitionTypeProtectiveGpt = 0xEE;

struct MbrEntry {
  uint8_t bootIndicator = 0;
  uint8_t type = 0;
  uint32_t startSector = 0;  // relative to the table's base
  uint32_t sectorCount = 0;
  bool empty = true;  // all 16 bytes zero

  bool IsExtended() const { return type == kPartitionTypeExtended || type == kPartitionTypeExtendedLba; }
};

// Entry 0..3 of a 512-byte table sector (an empty entry when out of range).
MbrEntry ReadMbrEntry(ByteSpan sector, int index);

// The signature is present and every boot indicator is 0x00 or 0x80.
bool IsValidMbrSector(ByteSpan sector);
