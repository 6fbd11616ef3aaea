// Arbitrary bytes as a small device: the signature engine examines every
// sector, and every analyser that accepts the first sector sizes the file
// from there. The analysers come from the registry, so every family that
// is built in is fuzzed.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "MemoryDev.h"
#include "fs/FileNode.h"
#include "fs/RawFileInfo.h"
#include "fs/ScanStatistics.h"
#include "raw/RAWSearchController.h"
#include "raw/RawFolderBuilder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (4u << 20)) return 0;
  qmtest::CMemoryDev device(std::vector<uint8_t>(data, data + size));
  CRawFileSet set;
  SetIterator iterator(&set);
  ScanStatistics statistics;
  // The analysers hold no state between files: one set serves every input.
  static CRAWSearchController engine;
  static bool begun = (engine.BeginSearch(), true);
  (void)begun;
  engine.SetRawFileSet(&iterator);
  engine.SetDevice(&device);
  const uint64_t sectors = device.GetSectorCount();
  for (uint64_t first = 0; first < sectors; first += 6144) {
    engine.SearchBlock(first, std::min<uint64_t>(6144, sectors - first), &statistics);
  }

  // Past the first hit of a sector: each analyser on its own.
  const uint8_t* sector = device.Bytes().data();
  for (const auto& analyser : engine.Analysers()) {
    CRawFileInfo record;
    if (analyser->CheckHeader(sector, &record, &engine) == 0 || record.size != 0) continue;
    try {
      analyser->ComputeSize(&record, &device);
    } catch (...) {
    }
  }

  delete BuildRawFolder(&device, &iterator, nullptr, nullptr, false);
  return 0;
}
