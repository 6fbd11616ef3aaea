// Read-ahead ring in front of a device for one sequential scan: a producer
// thread reads the device in order into 20 buffers of 6,144 sectors while
// the scan works on earlier blocks.
//
// While the scan keeps pace, the producer stays only c_lead_blocks ahead
// and the buffers take their memory from a pool, the most recently freed
// first: what the producer reads into, and what the scan then reads, is
// still in the processor's cache, and most of the ring's memory is never
// touched. Once the scan has released nothing for c_patience_ms (a long
// look at one block), the producer fills the rest of the ring.
//
// The scan worker (the consumer) waits for a block, works on the buffer at
// the read index and releases it; buffers between the read and write
// indices belong to the consumer, the others to the producer.
//
// Failing media: a chunk that cannot be read is read again around its bad
// sectors (ReadAroundBadSectors), so a block keeps every sector that reads
// and holds zeros only where the medium failed; the scan's view of the
// device is the device with its unreadable sectors as zeros, here and in
// the reads beyond the ring. The unreadable sectors are kept for the scan.
//
// Media that go away (a card pulled, a reader unplugged): a read that
// fails with ENODEV or ENXIO, or c_gone_sectors in a row that all fail,
// end the reading there; GoneAtSector says where, and the scan goes on
// with what was read.
//
// Stuck media: neither the consumer's waits nor the end of the ring wait
// without limit for a read that does not return. The producer and the
// reads beyond the ring own what they read into, so a read left behind
// still has its buffer.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "storage/IStorageDev.h"
#include "storage/SectorRanges.h"

class CInterruptibleDev;

class StorageDevieBufferAsyn {
public:
  static constexpr int c_block_count = 20;
  static constexpr uint64_t c_block_sectors = 6144;
  static constexpr uint64_t c_chunk_sectors = 1024;
  static constexpr int c_lead_blocks = 3;
  static constexpr int c_patience_ms = 20;
  // 32 MiB without one sector read: the device is taken as gone.
  static constexpr uint64_t c_gone_sectors = 65536;
  static constexpr uint64_t c_not_gone = UINT64_MAX;

  struct Buffer {
    // The block's bytes, zeros after the sectors it holds; a part of the
    // ring's memory, which the buffers own together.
    std::shared_ptr<unsigned char[]> data;
    uint64_t firstSector = 0;
    uint64_t sectorCount = 0;  // the sectors of the device it holds
  };

  explicit StorageDevieBufferAsyn(IStorageDev* device);

  // Allocates the 20 buffers; false when there is not the memory for them.
  bool Allocate();

  // The producer's read of count sectors from first (cut at the end of the
  // device), in chunks of 1,024 sectors under the device lock. A chunk that
  // fails is logged and read around its bad sectors, which become zeros
  // and join the unreadable sectors. False when first lies past the end,
  // the stop flag was seen, or the device went away before any sector of
  // the request (after some, it delivers those).
  bool batch_read_sector(unsigned char* destination, uint64_t first, uint64_t count, uint64_t* sectorsRead);

  void Produce();
  // The consumer's side of giving a block back, under stateLock.
  void Release();
  void AddUnreadable(const SectorRanges& ranges);
  SectorRanges Unreadable() const;

  IStorageDev* device;
  uint64_t deviceSectors;
  std::mutex deviceLock;             // around every read of the device
  std::mutex stateLock;              // guards the indices' changes and the waits
  std::condition_variable blockFilled;
  std::condition_variable blockFreed;
  std::atomic<bool> stop{false};
  std::atomic<bool> producerDone{false};
  std::atomic<int> filledCount{0};
  // The sector where the device stopped answering; c_not_gone while it answers.
  std::atomic<uint64_t> goneAt{c_not_gone};
  int readIndex = 0;   // consumer's buffer; written only by the consumer
  int writeIndex = 0;  // producer's next buffer; written only by the producer
  Buffer buffers[c_block_count];

private:
  // Waits, under lock, until the producer may fill the next buffer; false
  // once stopped.
  bool WaitForRoom(std::unique_lock<std::mutex>& lock);

  // Under stateLock: the memory of the buffers not in use, the most
  // recently freed last, and when the consumer last released a block.
  std::vector<std::shared_ptr<unsigned char[]>> spare_;
  std::chrono::steady_clock::time_point lastRelease_;

  // Sectors failed in a row up to the producer's position (producer only).
  uint64_t failingRun_ = 0;

  mutable std::mutex unreadableLock_;
  SectorRanges unreadable_;
};

class StorageDevCache : public IStorageDev {
public:
  // How long the end of the ring waits for a producer stuck in a read.
  static constexpr int kProducerGraceMs = 500;

  explicit StorageDevCache(IStorageDev* inner);
  // Stops the producer and waits for it: for the chunk it is reading, or
  // kProducerGraceMs when that read does not return (the producer is then
  // left to end on its own).
  ~StorageDevCache() override;
  StorageDevCache(const StorageDevCache&) = delete;
  StorageDevCache& operator=(const StorageDevCache&) = delete;

  // False when the ring's memory could not be allocated; nothing is read
  // ahead then and the scan cannot run.
  bool IsReady() const { return ready_; }

  // From the consumer's buffers when they hold the whole request, else from
  // the device, around its bad sectors. False for a request past the end,
  // or once the cancel check has answered true.
  bool ReadSectors(void* buffer, uint64_t firstSector, uint64_t count) override;
  uint64_t GetSectorCount() override { return ring_->deviceSectors; }
  int GetDeviceType() override { return DEVICE_CACHE; }

  // Asked (on the consumer's thread) while the consumer waits for a block
  // or for a read beyond the ring: true gives up the wait.
  void SetCancelCheck(std::function<bool()> check);

  // Consumer operations of the scan worker.
  int FilledCount() const { return ring_->filledCount.load(std::memory_order_acquire); }
  // Blocks until at least one block is filled (true), or the producer has
  // ended with none left, or the cancel check answered true (false).
  bool WaitForBlock();
  // The buffer at the read index: the block being scanned.
  const StorageDevieBufferAsyn::Buffer& CurrentBuffer() const { return ring_->buffers[ring_->readIndex]; }
  const unsigned char* CurrentBlockData() const { return ring_->buffers[ring_->readIndex].data.get(); }
  // Hands the current block back to the producer; nothing when none is held.
  void ReleaseBlock();
  // Sectors first..first + count where one of the consumer's blocks holds
  // them all, else null (qm::RingView is the engines' way to this).
  const unsigned char* HeldView(uint64_t first, uint64_t count) const;
  // How many blocks the consumer has released: a view taken from its
  // blocks lasts while this stays the same.
  const std::atomic<uint64_t>& Releases() const { return releases_; }

  // The sectors found unreadable so far, by the producer and by reads
  // beyond the ring.
  SectorRanges UnreadableSectors() const { return ring_->Unreadable(); }
  // Where the device stopped answering (the reading ended there), or
  // StorageDevieBufferAsyn::c_not_gone.
  uint64_t GoneAtSector() const { return ring_->goneAt.load(); }

  IStorageDev* GetInner() const { return inner_; }

private:
  bool Cancelled() const { return cancelCheck_ && cancelCheck_(); }

  std::shared_ptr<StorageDevieBufferAsyn> ring_;
  IStorageDev* inner_;
  bool ready_ = false;
  std::function<bool()> cancelCheck_;
  std::atomic<uint64_t> releases_{0};
  std::unique_ptr<CInterruptibleDev> beyond_;  // reads beyond the ring
  std::thread producer_;
};
