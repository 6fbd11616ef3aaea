#include "storage/StorageDevCache.h"

#include <algorithm>
#include <cstring>

#include "app/Log.h"

StorageDevieBufferAsyn::StorageDevieBufferAsyn(IStorageDev* dev) : device(dev), deviceSectors(dev->GetSectorCount()) {
  for (Buffer& b : buffers) b.data = std::make_unique<unsigned char[]>(c_block_sectors * kSectorSize);
}

bool StorageDevieBufferAsyn::batch_read_sector(unsigned char* destination, uint64_t first, uint64_t count,
                                               uint64_t* sectorsRead) {
  if (first >= deviceSectors) return false;
  if (count > deviceSectors - first) count = deviceSectors - first;
  for (uint64_t done = 0; done < count; done += c_chunk_sectors) {
    uint64_t chunk = std::min(c_chunk_sectors, count - done);
    bool ok;
    {
      std::lock_guard<std::mutex> lock(deviceLock);
      ok = device->ReadSectors(destination + done * kSectorSize, first + done, chunk);
    }
    if (!ok) {
      LogA(LOG_WARNING, "batch_read_sector start %llu, count: %llu", static_cast<unsigned long long>(first + done),
           static_cast<unsigned long long>(chunk));
      return false;
    }
  }
  *sectorsRead = count;
  return true;
}

StorageDevCache::StorageDevCache(IStorageDev* inner) : ring_(inner), inner_(inner) {
  producer_ = std::thread([this] { Produce(); });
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
  auto& r = ring_;
  for (uint64_t position = 0; position < r.deviceSectors;) {
    {
      std::unique_lock<std::mutex> lock(r.stateLock);
      r.blockFreed.wait(lock, [&] {
        return r.stop.load() || r.filledCount.load(std::memory_order_acquire) < StorageDevieBufferAsyn::c_block_count;
      });
      if (r.stop.load()) break;
    }
    StorageDevieBufferAsyn::Buffer& b = r.buffers[r.writeIndex];
    uint64_t read = 0;
    if (r.batch_read_sector(b.data.get(), position, StorageDevieBufferAsyn::c_block_sectors, &read)) {
      b.firstSector = position;
      b.sectorCount = read;
    } else {
      std::memset(b.data.get(), 0, StorageDevieBufferAsyn::c_block_sectors * kSectorSize);
      b.firstSector = position;
      b.sectorCount = 0;
    }
    {
      std::lock_guard<std::mutex> lock(r.stateLock);
      r.writeIndex = (r.writeIndex + 1) % StorageDevieBufferAsyn::c_block_count;
      r.filledCount.fetch_add(1, std::memory_order_release);
    }
    r.blockFilled.notify_all();
    position += StorageDevieBufferAsyn::c_block_sectors;
  }
  {
    std::lock_guard<std::mutex> lock(r.stateLock);
    producerDone_.store(true);
  }
  r.blockFilled.notify_all();
}

bool StorageDevCache::WaitForBlock() {
  std::unique_lock<std::mutex> lock(ring_.stateLock);
  ring_.blockFilled.wait(lock, [&] { return ring_.filledCount.load(std::memory_order_acquire) > 0 || producerDone_.load(); });
  return ring_.filledCount.load(std::memory_order_acquire) > 0;
}

void StorageDevCache::ReleaseBlock() {
  {
    std::lock_guard<std::mutex> lock(ring_.stateLock);
    ring_.readIndex = (ring_.readIndex + 1) % StorageDevieBufferAsyn::c_block_count;
    ring_.filledCount.fetch_sub(1, std::memory_order_release);
  }
  ring_.blockFreed.notify_all();
}

bool StorageDevCache::ReadSectors(void* buffer, uint64_t first, uint64_t count) {
  auto* out = static_cast<unsigned char*>(buffer);
  uint64_t end = first + count;
  if (end < first) return false;
  // Only the filled buffers belong to the consumer; the rest may be
  // being written by the producer.
  int filled = ring_.filledCount.load(std::memory_order_acquire);
  uint64_t total = 0;
  int index = ring_.readIndex;
  for (int k = 0; k < filled && total < count; ++k) {
    const auto& b = ring_.buffers[index];
    uint64_t lo = std::max(first, b.firstSector);
    uint64_t hi = std::min(end, b.firstSector + b.sectorCount);
    if (b.sectorCount > 0 && lo < hi) {
      std::memcpy(out + (lo - first) * kSectorSize, b.data.get() + (lo - b.firstSector) * kSectorSize,
                  (hi - lo) * kSectorSize);
      total += hi - lo;
    }
    index = (index + 1) % StorageDevieBufferAsyn::c_block_count;
  }
  if (count > 0 && total == count) return true;
  std::lock_guard<std::mutex> lock(ring_.deviceLock);
  return inner_->ReadSectors(buffer, first, count);
}
