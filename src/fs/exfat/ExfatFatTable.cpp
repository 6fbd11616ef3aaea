/*
 * Looks up FAT entries through a cache of 128-sector chunks, reading each chunk once when it is
 * first touched and keeping it, with unreadable ones kept as empty vectors.
 */
#include "fs/exfat/ExfatFatTable.h"

#include <algorithm>

#include "storage/ByteSpan.h"
#include "storage/IStorageDev.h"

namespace qm::exfat {

ExfatFatTable::ExfatFatTable(IStorageDev* device, uint64_t firstSector, uint64_t sectorCount)
    : device_(device), first_(firstSector), sectors_(sectorCount) {}

bool ExfatFatTable::Next(uint32_t cluster, uint32_t* next) {
  // Each entry is four bytes, so cluster 300 is byte 1,200: sector 2, offset 176 of that sector.
  const uint64_t byte = uint64_t{cluster} * 4;
  const uint64_t sector = byte / 512;
  if (!device_ || sector >= sectors_ || first_ > UINT64_MAX - sectors_) return false;
  const uint64_t chunk = sector / kChunkSectors;
  auto it = chunks_.find(chunk);
  if (it == chunks_.end()) {
    const uint64_t start = chunk * kChunkSectors;
    const uint64_t count = std::min(kChunkSectors, sectors_ - start);
    std::vector<uint8_t> bytes(count * 512);
    if (!device_->ReadSectors(bytes.data(), first_ + start, count)) bytes.clear();
    it = chunks_.emplace(chunk, std::move(bytes)).first;
  }
  const ByteSpan span(it->second.data(), it->second.size());
  // An empty chunk gives no bytes to read, so an unreadable part keeps returning false without
  // being read again.
  return span.Le32((sector % kChunkSectors) * 512 + byte % 512, next);
}

}  // namespace qm::exfat
