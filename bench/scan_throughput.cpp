// scan_throughput IMAGE: the whole combined scan (every engine of the scan
// options through the read-ahead ring, statistics and ranking; no tree) of
// an image, against a plain sequential read of the same file.
// Last line: "scan <X> MB/s, plain <Y> MB/s, peak <Z> MiB".
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "fs/IFileSystemSearchController.h"
#include "fs/RawFileInfo.h"
#include "fs/SearchedPartitionInfo.h"
#include "scan/CombinedScan.h"
#include "scan/ScanEngines.h"
#include "storage/DiskDev.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// MB/s of a plain sequential read in 3 MiB pieces; -1 when unreadable.
double PlainRead(const char* path, uint64_t* bytes) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  std::vector<char> buffer(3 << 20);
  *bytes = 0;
  auto start = std::chrono::steady_clock::now();
  ssize_t n;
  while ((n = read(fd, buffer.data(), buffer.size())) > 0) *bytes += static_cast<uint64_t>(n);
  double s = Seconds(start);
  close(fd);
  return *bytes / 1e6 / s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: scan_throughput IMAGE\n");
    return 2;
  }
  uint64_t bytes = 0;
  // Twice: the first pass brings the file into the page cache.
  PlainRead(argv[1], &bytes);
  double plain = PlainRead(argv[1], &bytes);
  if (plain < 0) {
    std::fprintf(stderr, "scan_throughput: cannot read %s\n", argv[1]);
    return 1;
  }

  CDiskDev device(argv[1]);
  const uint64_t sectors = device.GetSectorCount();
  EngineList engines;
  CreateScanEngines(engines);
  CRawFileSet carved;
  SetIterator carvedFiles(&carved);
  std::vector<IFileSystemSearchController*> list;
  for (auto& e : engines) {
    e->SetRawFileSet(&carvedFiles);
    list.push_back(e.get());
  }
  std::vector<CSearchedPartitionInfo*> found;
  auto start = std::chrono::steady_clock::now();
  const double cpuBefore = CpuSeconds();
  RunCombinedScan(&device, list, found, nullptr);
  double scanSeconds = Seconds(start);
  // On a busy machine the processor time tells more than the clock.
  const double scanCpu = CpuSeconds() - cpuBefore;
  double scan = sectors * 512.0 / 1e6 / scanSeconds;

  std::printf("engines %zu, %.1f MB, %.2f s (%.2f s of processor time), %zu partitions, %zu carved files\n",
              engines.size(), sectors * 512.0 / 1e6, scanSeconds, scanCpu, found.size(), carved.Size());
  for (auto* p : found) delete p;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("scan %.0f MB/s, plain %.0f MB/s, peak %.0f MiB\n", scan, plain, usage.ru_maxrss / 1024.0);
  return 0;
}
