// The volume label of a FAT volume, as its root directory holds it (the
// copy in the boot sector is not read).
#pragma once

#include <cstdint>
#include <string>

class IStorageDev;
class CFATBootSector;

// Reads the root directory of the volume whose boot sector (viewed by boot)
// lies at firstSector; true with *label set when a live label entry is
// found, false (label untouched) otherwise. A FAT32 root chain that comes
// back to a cluster already examined ends the search.
bool ReadFatVolumeLabel(IStorageDev* device, uint64_t firstSector, const CFATBootSector& boot, std::wstring* label);
