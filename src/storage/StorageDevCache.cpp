#include "storage/StorageDevCache.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>

#include "app/Log.h"

namespace {

constexpr int kBlocks = StorageDevieBufferAsyn::c_block_count;
constexpr uint64_t kBlockSectors = StorageDevieBufferAsyn::c_block_sectors;

}  // namespace

StorageDevieBufferAsyn::StorageDevieBufferAsyn(IStorageDev* dev) : device(dev), deviceSectors(dev->GetSectorCount()) {
  // One block of memory for the whole ring, on huge pages where the kernel
  // offers them: with 4 KiB pages every copy into the 60 MiB ring walks the
  // page tables anew, which made the ring far slower than a plain read of
  // the same data (see bench/read_throughput). Every buffer is filled
  // before the consumer may look at it, so nothing is cleared here.
  constexpr size_t kHugePage = 2u << 20;
  constexpr size_t kBlockBytes = c_block_sectors * kSectorSize;
  constexpr size_t kRingBytes = kBlockBytes * c_block_count;
  static_assert(kRingBytes % kHugePage == 0);
  void* memory = std::aligned_alloc(kHugePage, kRingBytes);
  if (!memory) throw std::bad_alloc();
  ::madvise(memory, kRingBytes, MADV_HUGEPAGE);
  std::shared_ptr<unsigned char[]> ring(static_cast<unsigned char*>(memory), [](unsigned char* p) { std::free(p); });
  for (int i = 0; i < c_block_count; ++i) buffers[i].data = std::shared_ptr<unsigned char[]>(ring, ring.get() + i * kBlockBytes);
}

bool StorageDevieBufferAsyn::batch_read_sector(unsigned char* destination, uint64_t first, uint64_t count,
                                               uint64_t* sectorsRead) {
  if (first >= deviceSectors) return false;
  if (count > deviceSectors - first) count = deviceSectors - first;
  for (uint64_t done = 0; done < count; done += c_chunk_sectors) {
    if (stop.load(std::memory_order_relaxed)) return false;
    uint64_t chunk = std::min(c_chunk_sectors, count - done);
    bool ok;
    {
      std::lock_guard<std::mutex> lock(deviceLock);
      ok = device->ReadSectors(destination + done * kSectorSize, first + done, chunk);
    }
    if (!ok) {
      LogA(LOG_WARNING, "batch_read_sector start %lld, count: %lld", static_cast<long long>(first + done),
           static_cast<long long>(chunk));
      return false;
    }
  }
  *sectorsRead = count;
  return true;
}

StorageDevCache::StorageDevCache(IStorageDev* inner) : ring_(inner), inner_(inner) {
  try {
    producer_ = std::thread([this] { Produce(); });
  } catch (const std::system_error& e) {
    // Without a producer nothing is read ahead; reads go to the device.
    LogA(LOG_ERROR, "pthread_create GetLastError %d", e.code().value());
    producerDone_.store(true);
  }
}

StorageDevCache::~StorageDevCache() {
  {
    std::lock_guard<std::mutex> lock(ring_.stateLock);
    ring_.stop.store(true);
  }
  ring_.blockFreed.notify_all();
  if (producer_.joinable()) producer_.join();
}

void StorageDevCache::Produce() {
  StorageDevieBufferAsyn& r = ring_;
  for (uint64_t position = 0; position < r.deviceSectors; position += kBlockSectors) {
    {
      std::unique_lock<std::mutex> lock(r.stateLock);
      r.blockFreed.wait(lock, [&] { return r.stop.load() || r.filledCount.load() < kBlocks; });
      if (r.stop.load()) break;
    }
    StorageDevieBufferAsyn::Buffer& b = r.buffers[r.writeIndex];
    uint64_t read = 0;
    if (r.batch_read_sector(b.data.get(), position, kBlockSectors, &read)) {
      b.sectorCount = read;
      // The short last block: no stale bytes of an earlier block behind it.
      std::memset(b.data.get() + read * kSectorSize, 0, (kBlockSectors - read) * kSectorSize);
    } else {
      if (r.stop.load()) break;
      std::memset(b.data.get(), 0, kBlockSectors * kSectorSize);
      b.sectorCount = 0;
    }
    b.firstSector = position;
    {
      std::lock_guard<std::mutex> lock(r.stateLock);
      r.writeIndex = (r.writeIndex + 1) % kBlocks;
      r.filledCount.fetch_add(1, std::memory_order_release);
    }
    r.blockFilled.notify_all();
  }
  {
    std::lock_guard<std::mutex> lock(r.stateLock);
    producerDone_.store(true);
  }
  r.blockFilled.notify_all();
}

bool StorageDevCache::WaitForBlock() {
  std::unique_lock<std::mutex> lock(ring_.stateLock);
  ring_.blockFilled.wait(lock, [&] { return ring_.filledCount.load() > 0 || producerDone_.load(); });
  return ring_.filledCount.load() > 0;
}

void StorageDevCache::ReleaseBlock() {
  {
    std::lock_guard<std::mutex> lock(ring_.stateLock);
    // A release without a held block would hand the producer a buffer the
    // consumer never had, and the count would go negative.
    if (ring_.filledCount.load() <= 0) return;
    ring_.readIndex = (ring_.readIndex + 1) % kBlocks;
    ring_.filledCount.fetch_sub(1, std::memory_order_release);
  }
  ring_.blockFreed.notify_all();
}

bool StorageDevCache::ReadSectors(void* buffer, uint64_t first, uint64_t count) {
  auto* out = static_cast<unsigned char*>(buffer);
  if (first + count < first) return false;
  const uint64_t end = first + count;
  // Only the filled buffers belong to the consumer; the others may be
  // being written by the producer.
  const int filled = ring_.filledCount.load(std::memory_order_acquire);
  uint64_t total = 0;
  int index = ring_.readIndex;
  for (int k = 0; k < filled && total < count; ++k) {
    const StorageDevieBufferAsyn::Buffer& b = ring_.buffers[index];
    const uint64_t lo = std::max(first, b.firstSector);
    const uint64_t hi = std::min(end, b.firstSector + b.sectorCount);
    if (lo < hi) {
      std::memcpy(out + (lo - first) * kSectorSize, b.data.get() + (lo - b.firstSector) * kSectorSize,
                  (hi - lo) * kSectorSize);
      total += hi - lo;
    }
    index = (index + 1) % kBlocks;
  }
  if (count > 0 && total == count) return true;
  std::lock_guard<std::mutex> lock(ring_.deviceLock);
  return inner_->ReadSectors(buffer, first, count);
}
