// scan_throughput IMAGE [ROUNDS]: the whole scan of an image as the
// programs run it (every engine of the scan options through the read-ahead
// ring, ranking, the trees of the partitions found and the carved files),
// against `cat` and `cp` of the same image in the same run; best of ROUNDS
// (3) runs of each. The copy of `cp` goes beside the image.
// Last line: "scan X s: R x cat, S x cp" (wall-clock times).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PeerTimes.h"
#include "fs/FileNode.h"
#include "partition/PartitionTableAnalyze.h"
#include "scan/BuildRootFileNode.h"
#include "storage/DiskDev.h"

namespace {

struct Scan {
  bench::Times times;
  size_t partitions = 0;
  uint32_t files = 0;
};

bool ScanOnce(const char* path, Scan* out) {
  const auto start = std::chrono::steady_clock::now();
  const double cpuBefore = bench::CpuOfSelf();
  CDiskDev device(path);
  if (device.GetSectorCount() == 0) return false;
  std::vector<PartitionRecord> records;
  AnalysePartitionTable(&device, records);
  std::vector<PartitionEntry> entries;
  for (const PartitionRecord& r : records) entries.push_back({r.fileSystemType, r.startSector, r.length});
  ScanReport report;
  std::unique_ptr<CFileSystemNode> root(BuildRootFileNode(&device, nullptr, entries, ScanProgress{}, &report));
  out->times.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  out->times.cpu = bench::CpuOfSelf() - cpuBefore;
  if (!root) return false;
  out->partitions = report.partitions.size();
  out->files = root->Statistics().files;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: scan_throughput IMAGE [ROUNDS]\n");
    return 2;
  }
  const char* image = argv[1];
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::string folder = bench::FolderBeside(image);
  if (folder.empty()) {
    std::fprintf(stderr, "scan_throughput: cannot make a folder beside %s\n", image);
    return 1;
  }
  bench::Times cat, cp;
  const bool peers = bench::TimePeers(image, folder, rounds, &cat, &cp);
  std::filesystem::remove_all(folder);
  if (!peers) {
    std::fprintf(stderr, "scan_throughput: cat or cp of %s failed\n", image);
    return 1;
  }

  Scan best;
  best.times.wall = 1e30;
  for (int r = 0; r < rounds; ++r) {
    Scan scan;
    if (!ScanOnce(image, &scan)) {
      std::fprintf(stderr, "scan_throughput: cannot scan %s\n", image);
      return 1;
    }
    if (scan.times.wall < best.times.wall) best = scan;
  }
  const double megabytes = std::filesystem::file_size(image) / 1e6;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%s: %.1f MB, %zu partitions, %u files; %s\n", image, megabytes, best.partitions, best.files,
              bench::LoadText().c_str());
  std::printf("scan %.2f s (%.2f s of processor time), %.0f MB/s, peak %.0f MiB\n", best.times.wall, best.times.cpu,
              megabytes / best.times.wall, usage.ru_maxrss / 1024.0);
  std::printf("cat  %.2f s (%.2f s), cp %.2f s (%.2f s)\n", cat.wall, cat.cpu, cp.wall, cp.cpu);
  std::printf("processor time: %.2f x cat, %.2f x cp\n", best.times.cpu / cat.cpu, best.times.cpu / cp.cpu);
  std::printf("scan %.2f s: %.2f x cat, %.2f x cp\n", best.times.wall, best.times.wall / cat.wall,
              best.times.wall / cp.wall);
  return 0;
}
