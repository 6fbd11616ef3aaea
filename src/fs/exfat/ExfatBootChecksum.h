// The checksum that sector 11 of an exFAT boot region repeats in every
// 32-bit word.
#pragma once

#include <cstdint>

#include "storage/ByteSpan.h"

// Runs over the first eleven sectors of sectorSize bytes each in region,
// leaving out the volume-flags and percent-in-use bytes of sector 0, which
// change while the volume is in use. Returns 0 when region is too short.
uint32_t ExfatBootChecksum(ByteSpan region, uint32_t sectorSize);
