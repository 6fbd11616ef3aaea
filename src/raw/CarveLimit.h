// The largest size a carved file may be given: what is left of the device
// from the file's start, and no more than the scan options' largest raw
// file size. Walks cap every size they compute with it, so that a damaged
// or truncated header never points past the device.
#pragma once

#include <cstdint>

class IStorageDev;

uint64_t CarveLimit(IStorageDev* device, uint64_t startSector);
