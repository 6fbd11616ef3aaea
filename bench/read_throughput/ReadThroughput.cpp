// Reads an image or device once through the read-ahead ring, block by block
// as the scan does (wait, look at every byte, release), and once with a
// plain sequential pread of the same size, and prints both speeds. Both
// passes fold every byte into a checksum, so both do the same work and the
// ring is shown to deliver the same data.
//
// Usage: read_throughput IMAGE [ROUNDS]
// Last line: "ring <X> MB/s, plain <Y> MB/s" (MB = 10^6 bytes, best round).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "storage/DiskDev.h"
#include "storage/StorageDevCache.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint64_t kBlockSectors = StorageDevieBufferAsyn::c_block_sectors;

uint64_t Fold(const unsigned char* data, uint64_t bytes, uint64_t sum) {
  for (uint64_t i = 0; i + 8 <= bytes; i += 8) {
    uint64_t word;
    std::memcpy(&word, data + i, 8);
    sum = (sum ^ word) * 0x100000001B3ull;
  }
  return sum;
}

struct Pass {
  double seconds = 0;
  double waiting = 0;  // the ring's consumer waiting for the producer
  uint64_t bytes = 0;
  uint64_t checksum = 0;
  bool ok = true;
};

Pass RingPass(CDiskDev& disk) {
  Pass p;
  const uint64_t sectors = disk.GetSectorCount();
  auto start = Clock::now();
  StorageDevCache cache(&disk);
  for (uint64_t first = 0; first < sectors; first += kBlockSectors) {
    auto waitStart = Clock::now();
    bool filled = cache.WaitForBlock();
    p.waiting += std::chrono::duration<double>(Clock::now() - waitStart).count();
    if (!filled) {
      p.ok = false;
      break;
    }
    const auto& block = cache.CurrentBuffer();
    if (block.sectorCount == 0) p.ok = false;
    p.checksum = Fold(cache.CurrentBlockData(), block.sectorCount * kSectorSize, p.checksum);
    p.bytes += block.sectorCount * kSectorSize;
    cache.ReleaseBlock();
  }
  p.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return p;
}

Pass PlainPass(const char* path, uint64_t sectors) {
  Pass p;
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    p.ok = false;
    return p;
  }
  const uint64_t blockBytes = kBlockSectors * kSectorSize;
  auto buffer = std::make_unique_for_overwrite<unsigned char[]>(blockBytes);
  const uint64_t total = sectors * kSectorSize;
  auto start = Clock::now();
  for (uint64_t offset = 0; offset < total; offset += blockBytes) {
    const uint64_t want = std::min(blockBytes, total - offset);
    uint64_t done = 0;
    while (done < want) {
      ssize_t got = ::pread(fd, buffer.get() + done, want - done, static_cast<off_t>(offset + done));
      if (got <= 0) break;
      done += static_cast<uint64_t>(got);
    }
    if (done < want) {
      // A short last sector of an image reads as zeros, as the ring has it.
      std::memset(buffer.get() + done, 0, want - done);
    }
    p.checksum = Fold(buffer.get(), want, p.checksum);
    p.bytes += want;
  }
  p.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  ::close(fd);
  return p;
}

double MegabytesPerSecond(const Pass& p) { return p.seconds > 0 ? p.bytes / p.seconds / 1e6 : 0; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s IMAGE [ROUNDS]\n", argv[0]);
    return 2;
  }
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  CDiskDev disk(argv[1]);
  const uint64_t sectors = disk.GetSectorCount();
  if (!disk.IsOpen() || sectors == 0) {
    std::fprintf(stderr, "%s: cannot open or empty\n", argv[1]);
    return 1;
  }
  std::printf("%s: %llu sectors (%.1f MB), %d rounds\n", argv[1], static_cast<unsigned long long>(sectors),
              sectors * 512.0 / 1e6, rounds);
  double bestRing = 0, bestPlain = 0;
  for (int r = 0; r < rounds; ++r) {
    Pass ring = RingPass(disk);
    Pass plain = PlainPass(argv[1], sectors);
    if (!ring.ok || !plain.ok || ring.checksum != plain.checksum || ring.bytes != plain.bytes) {
      std::fprintf(stderr, "round %d: the two reads differ (ring %s, plain %s)\n", r + 1, ring.ok ? "ok" : "failed",
                   plain.ok ? "ok" : "failed");
      return 1;
    }
    std::printf("round %d: ring %.0f MB/s (consumer waited %.2f of %.2f s), plain %.0f MB/s\n", r + 1,
                MegabytesPerSecond(ring), ring.waiting, ring.seconds, MegabytesPerSecond(plain));
    bestRing = std::max(bestRing, MegabytesPerSecond(ring));
    bestPlain = std::max(bestPlain, MegabytesPerSecond(plain));
  }
  std::printf("ring %.0f MB/s, plain %.0f MB/s\n", bestRing, bestPlain);
  return 0;
}
