#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "FaultInjectingDev.h"
#include "PatternDev.h"
#include "TestSupport.h"
#include "storage/InterruptibleDev.h"
#include "storage/RingView.h"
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

TEST(StorageDevCache, RingViewShowsRangesInsideOneHeldBlockWhereTheyLie) {
  CPatternDev disk(30 * B);
  StorageDevCache cache(&disk);
  EXPECT_TRUE(qm::RingView(&disk, 0, 1).empty());  // not the ring
  EXPECT_EQ(qm::RingReleases(&disk), nullptr);
  WaitForFullRing(cache);
  ASSERT_TRUE(cache.WaitForBlock());
  cache.ReleaseBlock();  // block 0 goes back; blocks 1..19 stay held
  ASSERT_NE(qm::RingReleases(&cache), nullptr);
  EXPECT_EQ(qm::RingReleases(&cache)->load(), 1u);

  const ByteSpan current = qm::RingView(&cache, B, B);
  EXPECT_EQ(current.data(), cache.CurrentBlockData());
  EXPECT_EQ(current.size(), B * 512);
  // Inside a block read ahead of the current one.
  const ByteSpan ahead = qm::RingView(&cache, 7 * B + 100, 30);
  ASSERT_EQ(ahead.size(), 30u * 512);
  EXPECT_EQ(CPatternDev::FirstMismatch(ahead.data(), 7 * B + 100, 30), 30u);
  // Released, across two blocks, not read yet, or nothing asked.
  struct Case { uint64_t first, count; } none[] = {{0, 1}, {2 * B - 1, 2}, {B, B + 1}, {25 * B, 1}, {B, 0}};
  for (const Case& c : none) EXPECT_TRUE(qm::RingView(&cache, c.first, c.count).empty()) << c.first << "+" << c.count;
}

TEST(StorageDevCache, AnUnreadableChunkIsReadAroundItsBadSectors) {
  if (!qmtest::CaptureLog()) GTEST_SKIP() << "the process log was set up before this test";
  CPatternDev disk(4 * B);
  CFaultInjectingDev dev(&disk);
  dev.FailSectors(B + 1500, 1);  // in the second chunk of block 1
  dev.FailSectors(3 * B + 10, 2);
  StorageDevCache cache(&dev);

  ASSERT_TRUE(cache.WaitForBlock());
  cache.ReleaseBlock();
  // The block keeps every sector that reads; only the bad one is zeros.
  ASSERT_TRUE(cache.WaitForBlock());
  const auto& bad = cache.CurrentBuffer();
  EXPECT_EQ(bad.firstSector, B);
  EXPECT_EQ(bad.sectorCount, B);
  const unsigned char* data = cache.CurrentBlockData();
  EXPECT_EQ(CPatternDev::FirstMismatch(data, B, 1500), 1500u);
  EXPECT_EQ(std::count(data + 1500 * 512, data + 1501 * 512, 0), 512);
  EXPECT_EQ(CPatternDev::FirstMismatch(data + 1501 * 512, B + 1501, B - 1501), B - 1501);
  // Reads of the block come from the ring, the bad sector as zeros.
  std::vector<uint8_t> buf(4 * 512, 0xCC);
  const size_t reads = dev.ReadCount();
  ASSERT_TRUE(cache.ReadSectors(buf.data(), B + 1499, 3));
  EXPECT_EQ(std::count(buf.begin() + 512, buf.begin() + 1024, 0), 512);
  EXPECT_EQ(dev.ReadCount(), reads);
  cache.ReleaseBlock();
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(cache.WaitForBlock());
    EXPECT_EQ(cache.CurrentBuffer().sectorCount, B);
    cache.ReleaseBlock();
  }
  EXPECT_FALSE(cache.WaitForBlock());

  EXPECT_EQ(cache.UnreadableSectors().Ranges(),
            (std::vector<SectorRanges::Range>{{B + 1500, 1}, {3 * B + 10, 2}}));
  // The failing chunk and the sectors given up are logged.
  const std::string log = qmtest::CapturedLog();
  EXPECT_EQ(qmtest::CountOccurrences(log, "batch_read_sector start 7168, count: 1024\r\n"), 1u) << log;
  EXPECT_EQ(qmtest::CountOccurrences(log, "unreadable sectors 7644-7644 (1)\r\n"), 1u) << log;
  EXPECT_EQ(qmtest::CountOccurrences(log, "unreadable sectors 18442-18443 (2)\r\n"), 1u) << log;
  // Each bad sector was asked for alone twice before it was given up.
  size_t alone = 0;
  for (const auto& r : dev.Reads()) alone += r.count == 1 && !r.ok ? 1 : 0;
  EXPECT_EQ(alone, 6u);
}

TEST(StorageDevCache, ReadsBeyondTheRingGoAroundBadSectorsAndRememberThem) {
  CPatternDev disk(60 * B);
  CFaultInjectingDev dev(&disk);
  dev.FailSectors(40 * B + 7, 1);
  StorageDevCache cache(&dev);
  WaitForFullRing(cache);  // blocks 0..19 held; block 40 is far ahead
  std::vector<uint8_t> buf(16 * 512, 0xCC);
  ASSERT_TRUE(cache.ReadSectors(buf.data(), 40 * B, 16));
  EXPECT_EQ(CPatternDev::FirstMismatch(buf.data(), 40 * B, 7), 7u);
  EXPECT_EQ(std::count(buf.begin() + 7 * 512, buf.begin() + 8 * 512, 0), 512);
  EXPECT_EQ(CPatternDev::FirstMismatch(buf.data() + 8 * 512, 40 * B + 8, 8), 8u);
  EXPECT_EQ(cache.UnreadableSectors().Ranges(), (std::vector<SectorRanges::Range>{{40 * B + 7, 1}}));
  // A sector known to be bad is not asked for again.
  const size_t before = dev.ReadsTouching(40 * B + 7, 1);
  ASSERT_TRUE(cache.ReadSectors(buf.data(), 40 * B + 6, 2));
  EXPECT_EQ(dev.ReadsTouching(40 * B + 7, 1), before + 1);  // the whole run, once
  EXPECT_FALSE(cache.ReadSectors(buf.data(), 60 * B, 1));
}

TEST(StorageDevCache, AStuckReadNeverHoldsUpACancelOrTheEnd) {
  // The readers left behind end after the release, at a moment the test
  // cannot see: the devices stay for the rest of the process.
  static auto* disk = new CPatternDev(40 * B);
  static auto* stuck = new CFaultInjectingDev(disk);
  CFaultInjectingDev& dev = *stuck;
  dev.HangSectors(3 * B + 100, 1);
  std::atomic<bool> cancel{false};
  auto cache = std::make_unique<StorageDevCache>(&dev);
  cache->SetCancelCheck([&] { return cancel.load(); });
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(cache->WaitForBlock());
    cache->ReleaseBlock();
  }
  // The producer hangs in block 3: the consumer's wait ends with the
  // cancel, and so does a read beyond the ring that waits for the device.
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    cancel = true;
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(cache->WaitForBlock());
  std::vector<uint8_t> buf(512);
  EXPECT_FALSE(cache->ReadSectors(buf.data(), 30 * B, 1));
  canceller.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // The end waits kProducerGraceMs, then leaves the producer behind.
  const auto ending = std::chrono::steady_clock::now();
  cache.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - ending, std::chrono::seconds(2));
  dev.ReleaseHangs();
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

TEST(InterruptibleDev, ReadsPassThroughAndAStuckOneCanBeGivenUp) {
  static auto* disk = new CPatternDev(1000);
  static auto* stuck = new CFaultInjectingDev(disk);
  CFaultInjectingDev& dev = *stuck;
  auto reader = std::make_unique<CInterruptibleDev>(&dev);
  EXPECT_EQ(reader->GetSectorCount(), 1000u);
  std::vector<uint8_t> buf(8 * 512, 0xCC);
  ASSERT_TRUE(reader->ReadSectors(buf.data(), 996, 8));  // cut at the end
  EXPECT_EQ(CPatternDev::FirstMismatch(buf.data(), 996, 4), 4u);
  EXPECT_EQ(buf[4 * 512], 0xCC);
  EXPECT_FALSE(reader->ReadSectors(buf.data(), 1000, 1));

  dev.HangSectors(500, 1);
  std::thread giver([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    reader->Abandon();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(reader->ReadSectors(buf.data(), 500, 1));
  giver.join();
  EXPECT_FALSE(reader->ReadSectors(buf.data(), 0, 1));  // abandoned for good
  reader.reset();  // the helper stays with its read
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  dev.ReleaseHangs();
}

// A card pulled mid-scan: the reading ends where it stopped answering,
// whether the device says so (ENXIO) or every read fails for 32 MiB; a bad
// area shorter than that is only unreadable and the reading goes on.
TEST(StorageDevCache, ADeviceThatGoesAwayEndsTheReadingWhereItStopped) {
  const uint64_t sectors = 40 * B;
  constexpr uint64_t kNotGone = StorageDevieBufferAsyn::c_not_gone;
  constexpr uint64_t kGone = StorageDevieBufferAsyn::c_gone_sectors;
  struct Case {
    const char* what;
    uint64_t first;
    uint64_t count;
    int error;
    uint64_t goneAt;
  };
  const Case cases[] = {
      {"says it is gone", 10 * B + 512, sectors, ENXIO, 10 * B},
      {"every read fails", 10 * B + 512, sectors, EIO, 10 * B + 512},
      {"a bad area, then good sectors", 10 * B + 512, kGone - 1024, EIO, kNotGone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CPatternDev disk(sectors);
    CFaultInjectingDev faulty(&disk);
    faulty.FailSectors(c.first, c.count);
    faulty.SetFailError(c.error);
    StorageDevCache cache(&faulty);
    uint64_t delivered = 0;
    while (cache.WaitForBlock()) {
      delivered += cache.CurrentBuffer().sectorCount;
      cache.ReleaseBlock();
    }
    EXPECT_EQ(cache.GoneAtSector(), c.goneAt);
    if (c.goneAt == kNotGone) {
      EXPECT_EQ(delivered, sectors);
      EXPECT_EQ(cache.UnreadableSectors().SectorCount(), c.count);
      continue;
    }
    // Nothing is read past the point where it was taken as gone.
    EXPECT_LE(delivered, c.goneAt + kGone);
    for (const CFaultInjectingDev::Read& r : faulty.Reads()) {
      EXPECT_LT(r.first, c.goneAt + kGone + StorageDevieBufferAsyn::c_chunk_sectors) << r.first;
    }
  }
}
