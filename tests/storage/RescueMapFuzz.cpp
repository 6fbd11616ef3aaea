// Fuzz target: the input as a mapfile. What parses must hold up: blocks
// contiguous and non-empty, marking and formatting safe, and the text it
// formats to must parse to the same blocks.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "storage/RescueMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qm::RescueMap map;
  if (!qm::RescueMap::Parse(std::string(reinterpret_cast<const char*>(data), size), &map)) return 0;
  uint64_t at = map.Begin();
  for (const qm::RescueBlock& b : map.Blocks()) {
    if (b.pos != at || b.size == 0) std::abort();
    at += b.size;
  }
  map.UnrescuedSectors();
  qm::RescueMap again;
  if (!qm::RescueMap::Parse(map.Format({}), &again) || again.Blocks() != map.Blocks()) std::abort();
  if (map.End() > map.Begin()) {
    map.Mark(map.Begin() + (map.End() - map.Begin()) / 3, 4096, qm::RESCUE_BAD_SECTOR);
    map.Mark(0, UINT64_MAX, qm::RESCUE_FINISHED);
    if (map.Blocks().size() != 1) std::abort();
  }
  return 0;
}
