// Sweeps an image once with the signature engine alone, the way a scan
// does (through the read-ahead ring, each block handed to SearchBlock while
// it lies in the ring), and once with no engine, and prints both speeds.
// The scanning thread's CPU time is printed too: on a busy machine it shows
// what one core does, whatever else runs.
//
// Usage: carve_throughput IMAGE [ROUNDS]
// Last line: "carve <X> MB/s, plain <Y> MB/s" (MB = 10^6 bytes, best round).
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fs/RawFileInfo.h"
#include "fs/ScanStatistics.h"
#include "raw/RAWSearchController.h"
#include "storage/DiskDev.h"
#include "storage/StorageDevCache.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint64_t kBlockSectors = StorageDevieBufferAsyn::c_block_sectors;

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

struct Pass {
  double seconds = 0;
  double cpu = 0;  // the scanning thread
  size_t files = 0;
  uint64_t carvedBytes = 0;
};

Pass Sweep(CDiskDev& disk, bool carve) {
  CRawFileSet set;
  SetIterator iterator(&set);
  CRAWSearchController engine;
  ScanStatistics statistics;
  Pass p;
  auto start = Clock::now();
  double cpuStart = ThreadSeconds();
  {
    StorageDevCache cache(&disk);
    engine.SetRawFileSet(&iterator);
    engine.SetDevice(&cache);
    engine.BeginSearch();
    const uint64_t total = cache.GetSectorCount();
    for (uint64_t first = 0; first < total; first += kBlockSectors) {
      if (!cache.WaitForBlock()) break;
      if (carve) engine.SearchBlock(first, std::min(kBlockSectors, total - first), &statistics);
      cache.ReleaseBlock();
    }
    engine.EndSearch();
  }
  p.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  p.cpu = ThreadSeconds() - cpuStart;
  for (const auto& [sector, info] : set.Records()) {
    if (info->size == 0) continue;
    ++p.files;
    p.carvedBytes += info->size;
  }
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s IMAGE [ROUNDS]\n", argv[0]);
    return 2;
  }
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  CDiskDev disk(argv[1]);
  const double bytes = static_cast<double>(disk.GetSectorCount()) * kSectorSize;
  if (!disk.IsOpen() || bytes == 0) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  double bestCarve = 0, bestPlain = 0, bestCpu = 0;
  for (int r = 0; r < rounds; ++r) {
    Pass plain = Sweep(disk, false);
    Pass carve = Sweep(disk, true);
    std::printf("round %d: %zu files carved (%.1f MB); carve %.2f s (scanning thread %.2f s CPU), plain %.2f s\n",
                r + 1, carve.files, carve.carvedBytes / 1e6, carve.seconds, carve.cpu, plain.seconds);
    bestCarve = std::max(bestCarve, bytes / carve.seconds / 1e6);
    bestPlain = std::max(bestPlain, bytes / plain.seconds / 1e6);
    bestCpu = std::max(bestCpu, bytes / carve.cpu / 1e6);
  }
  std::printf("scanning thread alone: %.0f MB per CPU second\n", bestCpu);
  std::printf("carve %.0f MB/s, plain %.0f MB/s\n", bestCarve, bestPlain);
  return 0;
}
