// scan_file_load FILE.qms [RUNS]: the size of a saved scan and how long it
// takes to read it back into a tree (header, checksum, inflate, decode),
// best and median of RUNS loads (default 10), wall clock and CPU.
// Last line: "size <N> bytes, <F> files, load best <X> ms, median <Y> ms, cpu <Z> ms".
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/WideText.h"
#include "fs/FileNode.h"
#include "scan/ScanFile.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

uint64_t CountFiles(const CFileNode* top) {
  uint64_t n = 0;
  std::vector<const CFileNode*> pending{top};
  while (!pending.empty()) {
    const CFileNode* node = pending.back();
    pending.pop_back();
    if (node != top && !node->IsFolder()) ++n;
    for (const CFileNode* c = node->GetFirstChild(); c; c = c->GetNextSibling()) pending.push_back(c);
  }
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE.qms [RUNS]\n", argv[0]);
    return 2;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
  std::vector<double> wall;
  double cpu = 0;
  uint64_t files = 0;
  for (int i = 0; i < runs; ++i) {
    qm::ScanFacts facts;
    std::unique_ptr<CFileSystemNode> root;
    std::wstring error;
    const double cpuStart = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    if (!qm::LoadScanFile(argv[1], &facts, &root, &error)) {
      std::fprintf(stderr, "%s\n", WideToUtf8(error).c_str());
      return 1;
    }
    wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    cpu += CpuSeconds() - cpuStart;
    files = CountFiles(root.get());
  }
  std::sort(wall.begin(), wall.end());
  std::printf("size %llu bytes, %llu files, load best %.1f ms, median %.1f ms, cpu %.1f ms\n",
              static_cast<unsigned long long>(std::filesystem::file_size(argv[1])),
              static_cast<unsigned long long>(files), wall.front() * 1000, wall[wall.size() / 2] * 1000,
              cpu / runs * 1000);
  return 0;
}
