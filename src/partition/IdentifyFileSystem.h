// Recognises the file system whose boot sector is at a given sector:
// NTFS, FAT12/16/32, exFAT, then BitLocker, first match wins.
#pragma once

#include <cstdint>

#include "partition/FsIdentification.h"
#include "storage/IStorageDev.h"

// Fills *result and returns true on a match; on no match *result keeps its
// type (callers preset FS_UNKNOWN).
bool IdentifyFileSystem(FsIdentification* result, IStorageDev* device, uint64_t sector);
