// Reading a run of sectors from a failing medium: a run that failed is read
// again in halves, and each failing half in halves again, down to single
// sectors, which get one retry. Only the sectors that really fail become
// zeros, so one bad sector costs its own 512 bytes instead of the whole run.
#pragma once

#include <cstdint>
#include <functional>

class SectorRanges;

// Reads again the count sectors from first into out (count * 512 bytes),
// after a read of the whole run failed, with read, which must leave nothing
// to guess: true only when it delivered every sector asked for. Sectors
// that cannot be read are zeroed in out and added to unreadable (when given).
// stop, when given, is asked between pieces: once it answers true the
// sectors not yet read count as unreadable. Returns the number of
// unreadable sectors.
using SectorReadFunction = std::function<bool(uint8_t* out, uint64_t first, uint64_t count)>;
uint64_t ReadAroundBadSectors(const SectorReadFunction& read, uint8_t* out, uint64_t first, uint64_t count,
                              SectorRanges* unreadable, const std::function<bool()>& stop = {});
