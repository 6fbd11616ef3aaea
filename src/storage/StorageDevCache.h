// Read-ahead ring in front of a device for one sequential scan: a producer
// thread reads the device in order into 20 buffers of 6,144 sectors while
// the scan works on earlier blocks.
//
// The scan worker (the consumer) waits for a block, works on the buffer at
// the read index and releases it; buffers between the read and write
// indices belong to the consumer, the others to the producer. A block whose
// read failed is delivered as zeros holding 0 sectors, so ReadSectors never
// answers from it and asks the device, where readable sectors still read.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "storage/IStorageDev.h"

class StorageDevieBufferAsyn {
public:
  static constexpr int c_block_count = 20;
  static constexpr uint64_t c_block_sectors = 6144;
  static constexpr uint64_t c_chunk_sectors = 1024;

  struct Buffer {
    // The block's bytes, zeros after the sectors it holds; a part of the
    // ring's memory, which the buffers own together.
    std::shared_ptr<unsigned char[]> data;
    uint64_t firstSector = 0;
    uint64_t sectorCount = 0;  // 0 for a block whose read failed
  };

  explicit StorageDevieBufferAsyn(IStorageDev* device);

  // The producer's read of count sectors from first (cut at the end of the
  // device), in chunks of 1,024 sectors under the device lock. False when a
  // chunk fails (logged once) or the stop flag is seen between chunks.
  bool batch_read_sector(unsigned char* destination, uint64_t first, uint64_t count, uint64_t* sectorsRead);

  IStorageDev* device;
  uint64_t deviceSectors;
  std::mutex deviceLock;             // around every read of the device
  std::mutex stateLock;              // guards the indices' changes and the waits
  std::condition_variable blockFilled;
  std::condition_variable blockFreed;
  std::atomic<bool> stop{false};
  std::atomic<int> filledCount{0};
  int readIndex = 0;   // consumer's buffer; written only by the consumer
  int writeIndex = 0;  // producer's next buffer; written only by the producer
  Buffer buffers[c_block_count];
};

class StorageDevCache : public IStorageDev {
public:
  explicit StorageDevCache(IStorageDev* inner);
  // Stops the producer and waits for it: at most for the chunk it is
  // reading, since it looks at the stop flag before every chunk and wait.
  ~StorageDevCache() override;
  StorageDevCache(const StorageDevCache&) = delete;
  StorageDevCache& operator=(const StorageDevCache&) = delete;

  // From the consumer's buffers when they hold the whole request, else from
  // the device (under the device lock).
  bool ReadSectors(void* buffer, uint64_t firstSector, uint64_t count) override;
  uint64_t GetSectorCount() override { return ring_.deviceSectors; }
  int GetDeviceType() override { return DEVICE_CACHE; }

  // Consumer operations of the scan worker.
  int FilledCount() const { return ring_.filledCount.load(std::memory_order_acquire); }
  // Blocks until at least one block is filled (true), or the producer has
  // ended with none left (false).
  bool WaitForBlock();
  // The buffer at the read index: the block being scanned.
  const StorageDevieBufferAsyn::Buffer& CurrentBuffer() const { return ring_.buffers[ring_.readIndex]; }
  const unsigned char* CurrentBlockData() const { return ring_.buffers[ring_.readIndex].data.get(); }
  // Hands the current block back to the producer; nothing when none is held.
  void ReleaseBlock();

  IStorageDev* GetInner() const { return inner_; }

private:
  void Produce();

  StorageDevieBufferAsyn ring_;
  IStorageDev* inner_;
  std::atomic<bool> producerDone_{false};
  std::thread producer_;
};
