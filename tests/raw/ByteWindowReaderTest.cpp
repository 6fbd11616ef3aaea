#include "raw/ByteWindowReader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "MemoryDev.h"
#include "PatternDev.h"
#include "storage/StorageDevCache.h"

using qmtest::CPatternDev;

namespace {

constexpr uint64_t W = ByteWindowReader::kWindowBytes;

std::vector<uint8_t> Counting(size_t bytes) {
  std::vector<uint8_t> v(bytes);
  for (size_t i = 0; i < bytes; ++i) v[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return v;
}

}  // namespace

TEST(ByteWindowReader, ReadsFileOffsetsFromTheStartSectorWithOneExtraSectorPastTheWindow) {
  auto bytes = Counting(3 * W);
  qmtest::CMemoryDev device(bytes);
  ByteWindowReader reader(&device, 10);  // the file starts at sector 10
  const uint64_t base = 10 * kSectorSize;
  const uint8_t* p = reader.ByteAt(5);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(*p, bytes[base + 5]);
  // The last byte of window 0 still has 512 contiguous bytes after it.
  p = reader.ByteAt(W - 1, 513);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[512], bytes[base + W + 511]);
  EXPECT_EQ(reader.ByteAt(W - 1, 514), nullptr);
  uint32_t v = 0;
  ASSERT_TRUE(reader.Be32(W - 2, &v));
  EXPECT_EQ(v, (uint32_t{bytes[base + W - 2]} << 24) | (uint32_t{bytes[base + W - 1]} << 16) |
                   (uint32_t{bytes[base + W]} << 8) | bytes[base + W + 1]);
  EXPECT_EQ(device.Reads(), 1);
  ASSERT_NE(reader.ByteAt(W), nullptr);
  EXPECT_EQ(device.Reads(), 2);
}

TEST(ByteWindowReader, TheDevicesLastWindowIsReadableWhenReadsPastTheEndFail) {
  // Exactly two windows long, on a device that refuses reads past its end:
  // the last window has no sector after it and is read without one.
  auto bytes = Counting(2 * W);
  qmtest::CMemoryDev device(bytes, /*strictEnd=*/true);
  ByteWindowReader reader(&device, 0);
  const uint8_t* p = reader.ByteAt(2 * W - 1, 1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(*p, bytes[2 * W - 1]);
  EXPECT_EQ(reader.ByteAt(2 * W - 1, 2), nullptr);
  EXPECT_EQ(reader.ByteAt(2 * W), nullptr);

  // A device ending inside a window reads up to its end.
  qmtest::CMemoryDev shorter(Counting(W + 300 * kSectorSize), true);
  ByteWindowReader r2(&shorter, 0);
  EXPECT_NE(r2.ByteAt(W + 300 * kSectorSize - 1), nullptr);
  EXPECT_EQ(r2.ByteAt(W + 300 * kSectorSize), nullptr);
  uint16_t x;
  EXPECT_FALSE(r2.Le16(W + 300 * kSectorSize - 1, &x));
}

TEST(ByteWindowReader, AnUnreadableSectorAfterTheWindowLeavesTheWindowReadable) {
  auto bytes = Counting(3 * W);
  qmtest::CMemoryDev device(bytes);
  device.SetBadSector(2 * ByteWindowReader::kWindowSectors);  // first sector of window 2
  ByteWindowReader reader(&device, 0);
  EXPECT_NE(reader.ByteAt(W + 5), nullptr);
  EXPECT_NE(reader.ByteAt(2 * W - 1, 1), nullptr);
  EXPECT_EQ(reader.ByteAt(2 * W - 1, 2), nullptr);  // the extra sector is missing
  EXPECT_EQ(reader.ByteAt(2 * W), nullptr);
  EXPECT_NE(reader.ByteAt(5), nullptr);
}

TEST(ByteWindowReader, FindSearchesWholeWindowsAndHonoursLimitAndDeviceEnd) {
  auto bytes = std::vector<uint8_t>(3 * W, 0xAB);
  bytes[W - 1] = 0xFF;  // a marker straddling the first window's end
  bytes[W] = 0xD9;
  bytes[2 * W + 100] = 0xFF;
  bytes[2 * W + 101] = 0xD9;
  qmtest::CMemoryDev device(bytes);
  ByteWindowReader reader(&device, 0);
  const uint8_t marker[] = {0xFF, 0xD9};
  EXPECT_EQ(reader.Find(marker, 2, 0, 3 * W), static_cast<int64_t>(W - 1));
  EXPECT_EQ(reader.Find(marker, 2, 0, W - 1), -1);  // the limit bounds where a match may start
  EXPECT_EQ(reader.Find(marker, 2, W, 3 * W), static_cast<int64_t>(2 * W + 100));
  EXPECT_EQ(reader.Find(marker, 2, W, 2 * W + 100), -1);
  EXPECT_EQ(reader.Find(marker, 2, 2 * W + 101, ~0ull), -1);  // runs into the device's end

  int before = device.Reads();
  EXPECT_EQ(reader.Find(marker, 2, W, 3 * W), static_cast<int64_t>(2 * W + 100));
  EXPECT_LE(device.Reads() - before, 2);  // one read per window, not per byte
}

TEST(ByteWindowReader, LooksAtTheRingsBlockInTheSweepAndFetchesTheWindowAgainOnceTheBlockIsReleased) {
  constexpr uint64_t B = StorageDevieBufferAsyn::c_block_sectors;
  constexpr int kRing = StorageDevieBufferAsyn::c_block_count;
  CPatternDev disk((kRing + 1) * B);
  StorageDevCache cache(&disk);
  ASSERT_TRUE(cache.WaitForBlock());
  const unsigned char* block = cache.CurrentBlockData();

  // A window inside the held block is a view of it.
  ByteWindowReader reader(&cache, 8);
  ASSERT_EQ(reader.ByteAt(0, W + kSectorSize), block + 8 * kSectorSize);
  // One running into the next block is read, and reads right.
  ByteWindowReader across(&cache, B - 8);
  const uint8_t* p = across.ByteAt(0, W);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(CPatternDev::FirstMismatch(p, B - 8, ByteWindowReader::kWindowSectors), ByteWindowReader::kWindowSectors);

  // With the ring full, the released block's memory is the only free one:
  // the producer reads the ring's next block into it.
  auto waitForFullRing = [&] {
    while (cache.FilledCount() < kRing) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  waitForFullRing();
  cache.ReleaseBlock();
  waitForFullRing();
  ASSERT_EQ(CPatternDev::FirstMismatch(block, kRing * B, 1), 1u);

  // The same window, asked again: its own sectors, not what the ring holds now.
  p = reader.ByteAt(0, W);
  ASSERT_NE(p, nullptr);
  EXPECT_NE(p, block + 8 * kSectorSize);
  EXPECT_EQ(CPatternDev::FirstMismatch(p, 8, ByteWindowReader::kWindowSectors), ByteWindowReader::kWindowSectors);
  uint64_t number = 0;
  ASSERT_TRUE(reader.Le64(W - 8, &number));
  EXPECT_EQ(number, 8 + ByteWindowReader::kWindowSectors - 1);
}
