#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "FaultInjectingDev.h"
#include "PatternDev.h"
#include "TestSupport.h"
#include "storage/StorageDevCache.h"

using qmtest::CFaultInjectingDev;
using qmtest::CPatternDev;

namespace {

constexpr uint64_t B = StorageDevieBufferAsyn::c_block_sectors;
constexpr int kRing = StorageDevieBufferAsyn::c_block_count;

// Waits until the producer has filled the whole ring (it then waits itself).
void WaitForFullRing(StorageDevCache& cache) {
  while (cache.FilledCount() < kRing) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

TEST(StorageDevCache, DeliversEveryBlockInOrderWithAShortLastOne) {
  // More blocks than buffers, so the short last block lands in a used one.
  const uint64_t sectors = 21 * B + 100;
  CPatternDev disk(sectors);
  StorageDevCache cache(&disk);
  EXPECT_EQ(cache.GetDeviceType(), DEVICE_CACHE);
  EXPECT_EQ(cache.GetSectorCount(), sectors);
  EXPECT_EQ(cache.GetInner(), &disk);
  for (uint64_t first = 0; first < sectors; first += B) {
    ASSERT_TRUE(cache.WaitForBlock());
    const auto& block = cache.CurrentBuffer();
    EXPECT_EQ(block.firstSector, first);
    EXPECT_EQ(block.sectorCount, std::min(B, sectors - first));
    EXPECT_EQ(CPatternDev::FirstMismatch(cache.CurrentBlockData(), first, block.sectorCount), block.sectorCount);
    bool zeroTail = true;
    for (uint64_t i = block.sectorCount * 512; i < B * 512; ++i) zeroTail = zeroTail && cache.CurrentBlockData()[i] == 0;
    EXPECT_TRUE(zeroTail);
    cache.ReleaseBlock();
  }
  EXPECT_FALSE(cache.WaitForBlock());  // the producer has passed the end
  cache.ReleaseBlock();                // nothing held: no effect
  EXPECT_EQ(cache.FilledCount(), 0);
}

TEST(StorageDevCache, EmptyDeviceDeliversNothing) {
  CPatternDev disk(0);
  StorageDevCache cache(&disk);
  EXPECT_FALSE(cache.WaitForBlock());
}

TEST(StorageDevCache, ServesRequestsSpanningBuffersFromTheRingAndOthersFromTheDevice) {
  CPatternDev disk(50 * B + 17);
  CFaultInjectingDev dev(&disk);
  StorageDevCache cache(&dev);
  WaitForFullRing(cache);
  ASSERT_TRUE(cache.WaitForBlock());
  cache.ReleaseBlock();  // block 0 goes back; blocks 1..19 stay held
  const size_t producerReads = 20 * (B / StorageDevieBufferAsyn::c_chunk_sectors);
  WaitForFullRing(cache);  // block 20 refills the freed buffer
  const size_t readsBefore = dev.ReadCount();
  EXPECT_EQ(readsBefore, producerReads + B / StorageDevieBufferAsyn::c_chunk_sectors);

  std::vector<uint8_t> buf(3 * B * 512);
  // Across the boundary of blocks 1 and 2, and of blocks 19 and 20 (which
  // wraps the ring's end).
  ASSERT_TRUE(cache.ReadSectors(buf.data(), 2 * B - 10, 30));
  EXPECT_EQ(CPatternDev::FirstMismatch(buf.data(), 2 * B - 10, 30), 30u);
  ASSERT_TRUE(cache.ReadSectors(buf.data(), 20 * B - 5, 10));
  EXPECT_EQ(CPatternDev::FirstMismatch(buf.data(), 20 * B - 5, 10), 10u);
  // Three whole blocks.
  ASSERT_TRUE(cache.ReadSectors(buf.data(), 3 * B, 3 * B));
  EXPECT_EQ(CPatternDev::FirstMismatch(buf.data(), 3 * B, 3 * B), 3 * B);
  EXPECT_EQ(dev.ReadCount(), readsBefore);

  // Released, not yet read, and partly held requests go to the device.
  struct Case { uint64_t first, count; } device[] = {{5, 10}, {25 * B, 8}, {21 * B - 4, 8}, {50 * B, 100}};
  for (const Case& c : device) {
    const size_t before = dev.ReadCount();
    ASSERT_TRUE(cache.ReadSectors(buf.data(), c.first, c.count)) << c.first;
    uint64_t got = std::min(c.count, 50 * B + 17 - c.first);
    EXPECT_EQ(CPatternDev::FirstMismatch(buf.data(), c.first, got), got) << c.first;
    EXPECT_EQ(dev.ReadCount(), before + 1) << c.first;
    EXPECT_EQ(dev.Reads().back().first, c.first);
  }
  EXPECT_FALSE(cache.ReadSectors(buf.data(), 50 * B + 17, 1));
}

TEST(StorageDevCache, UnreadableChunkGivesAZeroBlockAndReadableSectorsStillRead) {
  if (!qmtest::CaptureLog()) GTEST_SKIP() << "the process log was set up before this test";
  CPatternDev disk(4 * B);
  CFaultInjectingDev dev(&disk);
  dev.FailSectors(B + 1500, 1);  // the second chunk of block 1
  dev.FailSectors(3 * B + 10, 1);
  StorageDevCache cache(&dev);

  ASSERT_TRUE(cache.WaitForBlock());
  EXPECT_EQ(cache.CurrentBuffer().sectorCount, B);
  cache.ReleaseBlock();

  ASSERT_TRUE(cache.WaitForBlock());
  const auto& bad = cache.CurrentBuffer();
  EXPECT_EQ(bad.firstSector, B);
  EXPECT_EQ(bad.sectorCount, 0u);
  const unsigned char* data = cache.CurrentBlockData();
  bool allZero = true;
  for (uint64_t i = 0; i < B * 512; ++i) allZero = allZero && data[i] == 0;
  EXPECT_TRUE(allZero);

  std::vector<uint8_t> buf(64 * 512);
  ASSERT_TRUE(cache.ReadSectors(buf.data(), B + 10, 64));  // readable sectors of the bad block
  EXPECT_EQ(CPatternDev::FirstMismatch(buf.data(), B + 10, 64), 64u);
  ASSERT_TRUE(cache.ReadSectors(buf.data(), B + 1499, 1));
  EXPECT_FALSE(cache.ReadSectors(buf.data(), B + 1500, 1));
  cache.ReleaseBlock();

  // The producer goes on past the bad block.
  ASSERT_TRUE(cache.WaitForBlock());
  EXPECT_EQ(cache.CurrentBuffer().sectorCount, B);
  cache.ReleaseBlock();
  ASSERT_TRUE(cache.WaitForBlock());
  EXPECT_EQ(cache.CurrentBuffer().sectorCount, 0u);
  cache.ReleaseBlock();
  EXPECT_FALSE(cache.WaitForBlock());

  // Logged once per block, with the failing chunk; the chunks after it were
  // not tried.
  const std::string log = qmtest::CapturedLog();
  EXPECT_EQ(qmtest::CountOccurrences(log, "batch_read_sector start 7168, count: 1024\r\n"), 1u) << log;
  EXPECT_EQ(qmtest::CountOccurrences(log, "batch_read_sector start 18432, count: 1024\r\n"), 1u) << log;
  EXPECT_EQ(qmtest::CountOccurrences(log, "batch_read_sector"), 2u) << log;
  EXPECT_EQ(dev.ReadsTouching(B + 2048, B - 2048), 0u);
}

TEST(StorageDevCache, ProducerStopsAfterTwentyBlocksWhenNothingIsReleased) {
  CPatternDev disk(100 * B);
  CFaultInjectingDev dev(&disk);
  {
    StorageDevCache cache(&dev);
    WaitForFullRing(cache);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(cache.FilledCount(), kRing);
    EXPECT_EQ(dev.ReadsTouching(20 * B, 80 * B), 0u);
  }  // the destructor wakes the waiting producer and returns
  EXPECT_EQ(dev.ReadsTouching(20 * B, 80 * B), 0u);
}

TEST(StorageDevCache, DestructionStopsTheProducerBetweenChunks) {
  CPatternDev disk(100 * B);
  CFaultInjectingDev dev(&disk);
  dev.SetReadDelay(std::chrono::milliseconds(20));
  {
    StorageDevCache cache(&dev);
    while (dev.ReadCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // It finished the chunk it was reading and looked at the stop flag
  // before the next one, instead of reading the rest of the block.
  EXPECT_LE(dev.ReadCount(), 2u);
}
