// save_throughput IMAGE [ROUNDS] [FOLDER]: the whole job of the programs on
// an image, scan and save of every file found, against `cat` and `cp` of the
// same image in the same run; best of ROUNDS (3) runs of each. The files
// and the copy of `cp` go into a new folder in FOLDER (default: beside the
// image, on its file system, as when a card image is saved to the disk it
// lies on), removed afterwards.
// Last line: "job X s: R x cat, S x cp" (wall-clock times).
#include <sys/resource.h>
#include <unistd.h>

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
#include "scan/RecoverCheckedTree.h"
#include "scan/RecoveryJob.h"
#include "storage/DiskDev.h"

namespace {

struct Job {
  bench::Times scan;
  bench::Times save;
  uint64_t files = 0;
  uint64_t bytes = 0;
  size_t incomplete = 0;
  double Wall() const { return scan.wall + save.wall; }
  double Cpu() const { return scan.cpu + save.cpu; }
};

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool RunJob(const char* path, const std::string& target, Job* out) {
  auto start = std::chrono::steady_clock::now();
  double cpu = bench::CpuOfSelf();
  CDiskDev device(path);
  if (device.GetSectorCount() == 0) return false;
  std::vector<PartitionRecord> records;
  AnalysePartitionTable(&device, records);
  std::vector<PartitionEntry> entries;
  for (const PartitionRecord& r : records) entries.push_back({r.fileSystemType, r.startSector, r.length});
  std::unique_ptr<CFileSystemNode> root(BuildRootFileNode(&device, nullptr, entries, ScanProgress{}, nullptr));
  if (!root) return false;
  root->SetCheckState(root.get(), false, CHECK_FULL);
  out->scan.wall = Since(start);
  out->scan.cpu = bench::CpuOfSelf() - cpu;

  start = std::chrono::steady_clock::now();
  cpu = bench::CpuOfSelf();
  RecoveryJob job;
  job.device = &device;
  for (CFileNode* child = root->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (child->IsFileSystemRoot() && !RecoverCheckedTree(job, child, target)) return false;
  }
  out->save.wall = Since(start);
  out->save.cpu = bench::CpuOfSelf() - cpu;
  out->files = job.filesWritten;
  out->bytes = job.bytesWritten;
  out->incomplete = job.outcomes.size() - job.Count(FILE_COMPLETE);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: save_throughput IMAGE [ROUNDS] [FOLDER]\n");
    return 2;
  }
  const char* image = argv[1];
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::string folder = bench::FolderBeside(argc > 3 ? std::string(argv[3]) + "/x" : std::string(image));
  if (folder.empty()) {
    std::fprintf(stderr, "save_throughput: cannot make a folder to save into\n");
    return 1;
  }
  bench::Times cat, cp;
  bool ok = bench::TimePeers(image, folder, rounds, &cat, &cp);
  Job best;
  best.scan.wall = 1e30;
  for (int r = 0; ok && r < rounds; ++r) {
    const std::string target = folder + "/round" + std::to_string(r);
    std::filesystem::create_directory(target);
    Job job;
    ok = RunJob(image, target, &job);
    if (ok && job.Wall() < best.Wall()) best = job;
    std::filesystem::remove_all(target);
    sync();
  }
  std::filesystem::remove_all(folder);
  if (!ok) {
    std::fprintf(stderr, "save_throughput: the job or cat or cp on %s failed\n", image);
    return 1;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%s: %.1f MB; %llu files saved (%zu not complete), %.1f MB; %s\n", image,
              std::filesystem::file_size(image) / 1e6, static_cast<unsigned long long>(best.files), best.incomplete,
              best.bytes / 1e6, bench::LoadText().c_str());
  std::printf("scan %.2f s (%.2f s of processor time), save %.2f s (%.2f s), peak %.0f MiB\n", best.scan.wall,
              best.scan.cpu, best.save.wall, best.save.cpu, usage.ru_maxrss / 1024.0);
  std::printf("cat  %.2f s (%.2f s), cp %.2f s (%.2f s)\n", cat.wall, cat.cpu, cp.wall, cp.cpu);
  std::printf("processor time: %.2f x cat, %.2f x cp\n", best.Cpu() / cat.cpu, best.Cpu() / cp.cpu);
  std::printf("job %.2f s: %.2f x cat, %.2f x cp\n", best.Wall(), best.Wall() / cat.wall, best.Wall() / cp.wall);
  return 0;
}
