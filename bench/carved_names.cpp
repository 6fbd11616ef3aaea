// Carves an image with the signature engine, then builds the "Raw Files"
// folder twice: with carved names only, and named from each file's
// metadata. Prints how the files were named and what the naming cost.
//
// Usage: carved_names IMAGE
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "fs/FileNode.h"
#include "fs/RawFileInfo.h"
#include "fs/ScanStatistics.h"
#include "raw/RAWFileProperties.h"
#include "raw/RAWSearchController.h"
#include "raw/RawFolderBuilder.h"
#include "storage/DiskDev.h"
#include "storage/StorageDevCache.h"

namespace {

using Clock = std::chrono::steady_clock;
// The sweep steps through the image by the ring's block size in sectors.
constexpr uint64_t kBlockSectors = StorageDevieBufferAsyn::c_block_sectors;

// Seconds since start, as a fraction.
double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Count puts each file in exactly one bucket, so the five buckets add up to files.
struct Counts {
  size_t files = 0, dateAndCamera = 0, dateOnly = 0, dcf = 0, other = 0, carved = 0;
};

// Folders are walked recursively and only non-folder records are counted; every node is taken to
// hold a CRAWFileProperties record. The tests run in order, so the first that matches decides the
// bucket.
void Count(const CFileNode* node, Counts* c) {
  for (const CFileNode* n = node->GetFirstChild(); n; n = n->GetNextSibling()) {
    const auto* r = static_cast<const CRAWFileProperties*>(n->GetRecord());
    if (r->IsDirectory()) {
      Count(n, c);
      continue;
    }
    ++c->files;
    const std::wstring name = r->GetName();
    // An empty carved name decides the bucket before the name is looked at.
    if (r->GetCarvedName().empty()) {
      ++c->carved;
    } else if (name.rfind(L"IMG_", 0) == 0) {
      ++c->dcf;
    } else if (r->GetCaptureTime() && name.size() > 24) {
      ++c->dateAndCamera;
    } else if (r->GetCaptureTime()) {
      ++c->dateOnly;
    } else {
      ++c->other;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s IMAGE\n", argv[0]);
    return 2;
  }
  CDiskDev disk(argv[1]);
  // An image that cannot be read shows zero sectors.
  if (disk.GetSectorCount() == 0) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  CRawFileSet set;
  SetIterator iterator(&set);
  CRAWSearchController engine;
  ScanStatistics statistics;
  auto start = Clock::now();
  {
    StorageDevCache cache(&disk);
    engine.SetRawFileSet(&iterator);
    engine.SetDevice(&cache);
    engine.BeginSearch();
    const uint64_t total = cache.GetSectorCount();
    for (uint64_t first = 0; first < total; first += kBlockSectors) {
      // When the ring cannot deliver a block the sweep ends early, and EndSearch still runs.
      if (!cache.WaitForBlock()) break;
      // The last block is clipped: with 2048-sector blocks and 5000 sectors, blocks start at 0,
      // 2048 and 4096, and the last has 904.
      engine.SearchBlock(first, std::min(kBlockSectors, total - first), &statistics);
      cache.ReleaseBlock();
    }
    engine.EndSearch();
  }
  // The cache ends with its scope, so its teardown is part of this time.
  const double carve = Since(start);

  start = Clock::now();
  // Without the disk the folder keeps carved names; with it (below) names come from metadata. Both
  // builds read the same set, so the time difference is the cost of naming.
  std::unique_ptr<CFileSystemNode> plain(BuildRawFolder(nullptr, &iterator, nullptr, nullptr, false));
  const double plainBuild = Since(start);
  start = Clock::now();
  std::unique_ptr<CFileSystemNode> named(BuildRawFolder(&disk, &iterator, nullptr, nullptr, false));
  const double namedBuild = Since(start);
  // A null folder from either build is taken to mean carving is off.
  if (!plain || !named) {
    std::fprintf(stderr, "carving is off\n");
    return 1;
  }
  Counts c;
  Count(named.get(), &c);
  std::printf("%zu files carved: %zu date and camera, %zu date only, %zu camera's own name (DCF), "
              "%zu title or artist, %zu carved name kept\n",
              c.files, c.dateAndCamera, c.dateOnly, c.dcf, c.other, c.carved);
  std::printf("carve %.2f s; folder %.3f s with carved names, %.3f s named from metadata (+%.1f%% of the carve)\n",
              carve, plainBuild, namedBuild, 100.0 * (namedBuild - plainBuild) / carve);
  return 0;
}
