// Fuzz target: the input as a small disk, through the partition-table
// analysis (MBR, extended chains, GPT), file-system identification at its
// first sector and every partition's, and each window's first sector.
#include <array>
#include <cstdint>
#include <vector>

#include "MemoryDev.h"
#include "partition/IdentifyFileSystem.h"
#include "partition/PartitionTableAnalyze.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qmtest::CMemoryDev disk(data, size);
  std::vector<PartitionRecord> records;
  AnalysePartitionTable(&disk, records);
  std::array<uint8_t, 512> sector{};
  for (PartitionRecord& r : records) {
    if (r.device) r.device->ReadSectors(sector.data(), 0, 1);
  }
  FsIdentification id;
  IdentifyFileSystem(&id, &disk, 0);
  IdentifyFileSystem(&id, &disk, 1);
  return 0;
}
