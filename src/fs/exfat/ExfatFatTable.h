// Reads the 32-bit entries of an exFAT FAT straight from the device, a
// chunk at a time, keeping what it read: directory walks and fragmented
// files touch few parts of a table that can be tens of megabytes long.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

class IStorageDev;

namespace qm::exfat {

constexpr uint32_t kExfatBadCluster = 0xFFFFFFF7u;
constexpr uint32_t kExfatEndOfChain = 0xFFFFFFFFu;

// A cluster value that ends every chain walk.
inline bool EndsExfatChain(uint32_t cluster) { return cluster == kExfatBadCluster || cluster == kExfatEndOfChain; }

class ExfatFatTable {
public:
  // The table starts at firstSector (512-byte units) of device and is
  // sectorCount sectors long.
  ExfatFatTable(IStorageDev* device, uint64_t firstSector, uint64_t sectorCount);

  // The entry of cluster; false when it lies outside the table or cannot
  // be read.
  bool Next(uint32_t cluster, uint32_t* next);

private:
  static constexpr uint64_t kChunkSectors = 128;

  IStorageDev* device_;
  uint64_t first_;
  uint64_t sectors_;
  std::unordered_map<uint64_t, std::vector<uint8_t>> chunks_;  // empty vector: unreadable
};

}  // namespace qm::exfat
