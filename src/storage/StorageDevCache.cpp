#include "storage/StorageDevCache.h"

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "app/Log.h"
#include "storage/InterruptibleDev.h"
#include "storage/ReadAround.h"

namespace {

constexpr int kBlocks = StorageDevieBufferAsyn::c_block_count;
constexpr uint64_t kBlockSectors = StorageDevieBufferAsyn::c_block_sectors;
constexpr auto kWaitSlice = std::chrono::milliseconds(50);

void LogUnreadable(const SectorRanges& ranges) {
  for (const SectorRanges::Range& r : ranges.Ranges()) {
    LogA(LOG_WARNING, "unreadable sectors %llu-%llu (%llu)", static_cast<unsigned long long>(r.first),
         static_cast<unsigned long long>(r.first + r.count - 1), static_cast<unsigned long long>(r.count));
  }
}

}  // namespace

StorageDevieBufferAsyn::StorageDevieBufferAsyn(IStorageDev* dev) : device(dev), deviceSectors(dev->GetSectorCount()) {}

bool StorageDevieBufferAsyn::Allocate() {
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
  if (!memory) {
    LogA(LOG_ERROR, "read-ahead ring: out of memory for %llu bytes", static_cast<unsigned long long>(kRingBytes));
    return false;
  }
  ::madvise(memory, kRingBytes, MADV_HUGEPAGE);
  std::shared_ptr<unsigned char[]> ring(static_cast<unsigned char*>(memory), [](unsigned char* p) { std::free(p); });
  // The first block of memory is taken first.
  for (int i = c_block_count - 1; i >= 0; --i)
    spare_.push_back(std::shared_ptr<unsigned char[]>(ring, ring.get() + i * kBlockBytes));
  lastRelease_ = std::chrono::steady_clock::now();
  return true;
}

bool StorageDevieBufferAsyn::WaitForRoom(std::unique_lock<std::mutex>& lock) {
  const auto patience = std::chrono::milliseconds(c_patience_ms);
  for (;;) {
    if (stop.load()) return false;
    const int filled = filledCount.load();
    if (filled < c_lead_blocks) return true;
    if (filled < kBlocks) {
      // Ahead enough while the consumer keeps releasing blocks.
      const auto due = lastRelease_ + patience;
      if (std::chrono::steady_clock::now() >= due) return true;
      blockFreed.wait_until(lock, due);
    } else {
      blockFreed.wait(lock);
    }
  }
}

void StorageDevieBufferAsyn::Release() {
  Buffer& b = buffers[readIndex];
  spare_.push_back(b.data);
  readIndex = (readIndex + 1) % kBlocks;
  filledCount.fetch_sub(1, std::memory_order_release);
  lastRelease_ = std::chrono::steady_clock::now();
}

void StorageDevieBufferAsyn::AddUnreadable(const SectorRanges& ranges) {
  std::lock_guard<std::mutex> lock(unreadableLock_);
  for (const SectorRanges::Range& r : ranges.Ranges()) unreadable_.Add(r.first, r.count);
}

SectorRanges StorageDevieBufferAsyn::Unreadable() const {
  std::lock_guard<std::mutex> lock(unreadableLock_);
  return unreadable_;
}

bool StorageDevieBufferAsyn::batch_read_sector(unsigned char* destination, uint64_t first, uint64_t count,
                                               uint64_t* sectorsRead) {
  if (first >= deviceSectors) return false;
  if (count > deviceSectors - first) count = deviceSectors - first;
  // A device that is gone says so with ENODEV or ENXIO (a read on this
  // thread sets errno).
  bool vanished = false;
  const SectorReadFunction locked = [this, &vanished](uint8_t* out, uint64_t s, uint64_t n) {
    std::lock_guard<std::mutex> lock(deviceLock);
    errno = 0;
    if (device->ReadSectors(out, s, n)) return true;
    vanished = vanished || errno == ENODEV || errno == ENXIO;
    return false;
  };
  const std::function<bool()> stopped = [this] { return stop.load(std::memory_order_relaxed); };
  const std::function<bool()> stoppedOrGone = [&] { return vanished || stopped(); };
  for (uint64_t done = 0; done < count; done += c_chunk_sectors) {
    if (stopped()) return false;
    const uint64_t chunk = std::min(c_chunk_sectors, count - done);
    if (locked(destination + done * kSectorSize, first + done, chunk)) {
      failingRun_ = 0;
      continue;
    }
    LogA(LOG_WARNING, "batch_read_sector start %lld, count: %lld", static_cast<long long>(first + done),
         static_cast<long long>(chunk));
    SectorRanges lost;
    if (!vanished) {
      ReadAroundBadSectors(locked, destination + done * kSectorSize, first + done, chunk, &lost, stoppedOrGone);
    }
    if (stopped()) return false;
    if (vanished) {
      goneAt.store(first + done);
      LogA(LOG_ERROR, "the device is gone (errno) at sector %llu", static_cast<unsigned long long>(first + done));
      // The sectors read before it still reach the scan.
      *sectorsRead = done;
      return done > 0;
    }
    LogUnreadable(lost);
    AddUnreadable(lost);
    // The failing sectors at the chunk's end join those before it.
    const uint64_t chunkEnd = first + done + chunk;
    const SectorRanges::Range* last = lost.Empty() ? nullptr : &lost.Ranges().back();
    if (last && last->first + last->count == chunkEnd) {
      failingRun_ = last->count == chunk ? failingRun_ + chunk : last->count;
    } else {
      failingRun_ = 0;
    }
    if (failingRun_ >= c_gone_sectors) {
      const uint64_t at = chunkEnd - failingRun_;
      goneAt.store(at);
      LogA(LOG_ERROR, "the device stopped answering at sector %llu", static_cast<unsigned long long>(at));
      *sectorsRead = at > first ? at - first : 0;
      return at > first;
    }
  }
  *sectorsRead = count;
  return true;
}

void StorageDevieBufferAsyn::Produce() {
  for (uint64_t position = 0; position < deviceSectors; position += kBlockSectors) {
    Buffer& b = buffers[writeIndex];
    {
      std::unique_lock<std::mutex> lock(stateLock);
      if (!WaitForRoom(lock)) break;
      b.data = spare_.back();
      spare_.pop_back();
    }
    uint64_t read = 0;
    if (!batch_read_sector(b.data.get(), position, kBlockSectors, &read)) break;
    b.sectorCount = read;
    // The short last block: no stale bytes of an earlier block behind it.
    std::memset(b.data.get() + read * kSectorSize, 0, (kBlockSectors - read) * kSectorSize);
    b.firstSector = position;
    {
      std::lock_guard<std::mutex> lock(stateLock);
      writeIndex = (writeIndex + 1) % kBlocks;
      filledCount.fetch_add(1, std::memory_order_release);
    }
    blockFilled.notify_all();
    if (goneAt.load() != c_not_gone) break;
  }
  {
    std::lock_guard<std::mutex> lock(stateLock);
    producerDone.store(true);
  }
  blockFilled.notify_all();
}

StorageDevCache::StorageDevCache(IStorageDev* inner)
    : ring_(std::make_shared<StorageDevieBufferAsyn>(inner)), inner_(inner) {
  beyond_ = std::make_unique<CInterruptibleDev>(inner, std::shared_ptr<std::mutex>(ring_, &ring_->deviceLock));
  ready_ = ring_->Allocate();
  if (!ready_) {
    ring_->producerDone.store(true);
    return;
  }
  try {
    // The producer holds the ring, so that a read it cannot leave keeps
    // its buffer.
    producer_ = std::thread([ring = ring_] { ring->Produce(); });
  } catch (const std::system_error& e) {
    // Without a producer nothing is read ahead; reads go to the device.
    LogA(LOG_ERROR, "pthread_create GetLastError %d", e.code().value());
    ring_->producerDone.store(true);
  }
}

StorageDevCache::~StorageDevCache() {
  {
    std::lock_guard<std::mutex> lock(ring_->stateLock);
    ring_->stop.store(true);
  }
  ring_->blockFreed.notify_all();
  if (!producer_.joinable()) return;
  bool ended;
  {
    std::unique_lock<std::mutex> lock(ring_->stateLock);
    ended = ring_->blockFilled.wait_for(lock, std::chrono::milliseconds(kProducerGraceMs),
                                        [&] { return ring_->producerDone.load(); });
  }
  if (ended) {
    producer_.join();
  } else {
    LogA(LOG_WARNING, "read-ahead: a device read did not return; its thread is left behind");
    producer_.detach();
  }
}

void StorageDevCache::SetCancelCheck(std::function<bool()> check) {
  cancelCheck_ = check;
  beyond_->SetCancelCheck(std::move(check));
}

bool StorageDevCache::WaitForBlock() {
  std::unique_lock<std::mutex> lock(ring_->stateLock);
  for (;;) {
    if (ring_->filledCount.load() > 0) return true;
    if (ring_->producerDone.load()) return false;
    ring_->blockFilled.wait_for(lock, kWaitSlice);
    if (ring_->filledCount.load() > 0 || !cancelCheck_) continue;
    lock.unlock();
    const bool cancelled = Cancelled();
    lock.lock();
    if (cancelled) return false;
  }
}

void StorageDevCache::ReleaseBlock() {
  {
    std::lock_guard<std::mutex> lock(ring_->stateLock);
    // A release without a held block would hand the producer a buffer the
    // consumer never had, and the count would go negative.
    if (ring_->filledCount.load() <= 0) return;
    // Views of the consumer's blocks end here, before the producer may
    // have the buffer.
    releases_.fetch_add(1, std::memory_order_relaxed);
    ring_->Release();
  }
  ring_->blockFreed.notify_all();
}

bool StorageDevCache::ReadSectors(void* buffer, uint64_t first, uint64_t count) {
  auto* out = static_cast<unsigned char*>(buffer);
  if (first + count < first) return false;
  const uint64_t end = first + count;
  // Only the filled buffers belong to the consumer; the others may be
  // being written by the producer.
  const int filled = ring_->filledCount.load(std::memory_order_acquire);
  uint64_t total = 0;
  int index = ring_->readIndex;
  for (int k = 0; k < filled && total < count; ++k) {
    const StorageDevieBufferAsyn::Buffer& b = ring_->buffers[index];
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

  const uint64_t size = ring_->deviceSectors;
  if (first >= size || beyond_->IsAbandoned()) return false;
  if (count > size - first) count = size - first;
  if (beyond_->ReadSectors(buffer, first, count)) return true;
  // Known bad sectors are not asked for again.
  const SectorRanges known = ring_->Unreadable();
  const SectorReadFunction read = [&](uint8_t* to, uint64_t s, uint64_t n) {
    return known.CountIn(s, n) != n && beyond_->ReadSectors(to, s, n);
  };
  SectorRanges lost;
  ReadAroundBadSectors(read, out, first, count, &lost, [&] { return beyond_->IsAbandoned(); });
  if (beyond_->IsAbandoned()) return false;
  SectorRanges fresh;
  for (const SectorRanges::Range& r : lost.Ranges()) {
    if (known.CountIn(r.first, r.count) != r.count) fresh.Add(r.first, r.count);
  }
  LogUnreadable(fresh);
  ring_->AddUnreadable(fresh);
  return true;
}

const unsigned char* StorageDevCache::HeldView(uint64_t first, uint64_t count) const {
  const int filled = ring_->filledCount.load(std::memory_order_acquire);
  int index = ring_->readIndex;
  for (int k = 0; k < filled; ++k) {
    const StorageDevieBufferAsyn::Buffer& b = ring_->buffers[index];
    if (first >= b.firstSector && count <= b.sectorCount && first - b.firstSector <= b.sectorCount - count)
      return b.data.get() + (first - b.firstSector) * kSectorSize;
    index = (index + 1) % kBlocks;
  }
  return nullptr;
}
