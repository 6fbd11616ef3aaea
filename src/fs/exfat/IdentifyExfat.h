// Recognises an exFAT volume for the device list.
#pragma once

#include <cstdint>
#include <string>

#include "storage/IStorageDev.h"

// True when an exFAT volume starts at `sector` of device; then *size is its
// length in 512-byte sectors and *label its volume label (empty without
// one). The device is only read.
bool IdentifyExfat(IStorageDev* device, uint64_t sector, uint64_t* size, std::wstring* label);
