/*
 * Tests CDiskDev reading a whole disk, from an image file or from a loop device over it, against
 * the same sectors read straight from the file with ifstream. One shared helper applies the same
 * read rules to both sources: reads inside the disk, reads cut at the end, refusals at or past the
 * end, and a CPartitionDevice window over the disk. Further tests cover an image whose length ends
 * inside a sector, which paths and disk numbers open, and sizes above 2^32 sectors. Several tests
 * hash the fixture before and after, so reading is shown to leave the image unchanged.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "TestSupport.h"
#include "storage/DiskDev.h"
#include "storage/PartitionDevice.h"

namespace {

// 300 MiB in 512-byte sectors: 314572800 / 512 = 614400 sectors, the size the fixture fat32_small
// is expected to report.
constexpr uint64_t kFat32SmallSectors = 300ull * 1024 * 1024 / 512;

// Reference bytes for count sectors from sector first, read straight from the file; if the file is
// shorter, the vector's zero-initialised tail stays zero.
std::vector<uint8_t> FileSectors(const std::string& path, uint64_t first, uint64_t count) {
  std::vector<uint8_t> out(count * 512);
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(first * 512));
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return out;
}

// Compares only b.size() bytes, so a can be a larger buffer whose tail is checked separately.
bool SameBytes(const uint8_t* a, const std::vector<uint8_t>& b) { return std::memcmp(a, b.data(), b.size()) == 0; }

// The checks every whole disk must pass, whether it is the image itself or a
// loop device over it.
void ExpectDiskReadRules(CDiskDev& disk, const std::string& image) {
  const uint64_t n = disk.GetSectorCount();
  ASSERT_EQ(n, kFat32SmallSectors);

  // The 0xCC fill marks bytes the device never wrote, so a cut read can be told from a full one.
  std::vector<uint8_t> buf(64 * 512, 0xCC);
  ASSERT_TRUE(disk.ReadSectors(buf.data(), 0, 1));
  // Sector 0 must end with the boot signature bytes 0x55 and 0xAA at offsets 510 and 511.
  EXPECT_EQ(buf[510], 0x55);
  EXPECT_EQ(buf[511], 0xAA);

  // Inside: a run spanning the boot sector, FSInfo and the backup boot sector.
  ASSERT_TRUE(disk.ReadSectors(buf.data(), 0, 64));
  EXPECT_TRUE(SameBytes(buf.data(), FileSectors(image, 0, 64)));
  ASSERT_TRUE(disk.ReadSectors(buf.data(), 5000, 33));
  EXPECT_TRUE(SameBytes(buf.data(), FileSectors(image, 5000, 33)));

  // Across the end: cut to the two sectors there are; the rest untouched.
  std::fill(buf.begin(), buf.end(), 0xCC);
  // Four sectors asked for at n - 2 still returns true although only two exist; bytes 1024 to 2047
  // must keep 0xCC.
  ASSERT_TRUE(disk.ReadSectors(buf.data(), n - 2, 4));
  EXPECT_TRUE(SameBytes(buf.data(), FileSectors(image, n - 2, 2)));
  EXPECT_EQ(buf[2 * 512], 0xCC);
  EXPECT_EQ(buf[4 * 512 - 1], 0xCC);

  // At or past the end.
  EXPECT_FALSE(disk.ReadSectors(buf.data(), n, 1));
  EXPECT_FALSE(disk.ReadSectors(buf.data(), n + 100, 1));
  // With UINT64_MAX as the first sector, first + count wraps to 0, so this case checks that a
  // wrapping start is still refused.
  EXPECT_FALSE(disk.ReadSectors(buf.data(), UINT64_MAX, 1));

  // A partition window on the disk: one sector past its end reads nothing.
  CPartitionDevice window(&disk, 10, 5);
  std::fill(buf.begin(), buf.end(), 0xCC);
  EXPECT_TRUE(window.ReadSectors(buf.data(), 0, 5));
  EXPECT_TRUE(SameBytes(buf.data(), FileSectors(image, 10, 5)));
  std::fill(buf.begin(), buf.end(), 0xCC);
  // Sectors 1 to 5 of the window run one past its end; unlike the disk, the window refuses rather
  // than cuts, and buf[0] staying 0xCC shows nothing was written.
  EXPECT_FALSE(window.ReadSectors(buf.data(), 1, 5));
  EXPECT_FALSE(window.ReadSectors(buf.data(), 5, 1));
  EXPECT_EQ(buf[0], 0xCC);
}

}  // namespace

TEST(DiskDev, ImageFileReadsInsideAcrossAndPastTheEnd) {
  QM_FIXTURE(image, "fat32_small");
  const std::string before = qmtest::Sha256OfFile(image);
  CDiskDev disk(image);
  ASSERT_TRUE(disk.IsOpen());
  EXPECT_TRUE(disk.IsImageFile());
  EXPECT_EQ(disk.GetDeviceType(), DEVICE_DISK);
  // An image opened without a disk number reports -1.
  EXPECT_EQ(disk.GetDiskNumber(), -1);

  // The size is worked out once before the first read.
  std::vector<uint8_t> buf(512);
  // This read comes before any GetSectorCount call and must fail; ExpectDiskReadRules calls
  // GetSectorCount first, and its reads then succeed.
  EXPECT_FALSE(disk.ReadSectors(buf.data(), 0, 1));

  ExpectDiskReadRules(disk, image);

  DiskGeometry g;
  ASSERT_TRUE(disk.GetGeometry(&g));
  EXPECT_EQ(g.tracksPerCylinder, 255u);
  EXPECT_EQ(g.sectorsPerTrack, 63u);
  // The image geometry is made from the length: 614400 / (255 * 63) = 614400 / 16065 = 38
  // cylinders, leaving 3930 sectors outside it.
  EXPECT_EQ(g.cylinders, kFat32SmallSectors / (255 * 63));
  EXPECT_EQ(g.bytesPerSector, 512u);
  EXPECT_EQ(g.mediaType, MEDIA_FIXED);
  EXPECT_EQ(qmtest::Sha256OfFile(image), before);
}

TEST(DiskDev, LoopDeviceOverTheImageReadsTheSame) {
  QM_FIXTURE(image, "fat32_small");
  const std::string before = qmtest::Sha256OfFile(image);
  {
    QM_LOOP_DEVICE(loop, image);
    // The second argument is the number GetDiskNumber reports.
    CDiskDev disk(loop.path(), 3);
    ASSERT_TRUE(disk.IsOpen()) << loop.path();
    EXPECT_FALSE(disk.IsImageFile());
    EXPECT_EQ(disk.GetDiskNumber(), 3);
    ExpectDiskReadRules(disk, image);

    // Loop devices have no geometry of their own: it is made from the
    // length, and a missing geometry does not make the disk size 0.
    DiskGeometry g;
    ASSERT_TRUE(disk.GetGeometry(&g));
    // The product of the geometry falls short of the length by less than one cylinder: it is at
    // most the sector count, and adding one cylinder passes it.
    EXPECT_EQ(g.cylinders * g.tracksPerCylinder * g.sectorsPerTrack <= kFat32SmallSectors, true);
    EXPECT_GT(g.cylinders * g.tracksPerCylinder * g.sectorsPerTrack + g.tracksPerCylinder * g.sectorsPerTrack,
              kFat32SmallSectors);
    EXPECT_EQ(g.mediaType, MEDIA_FIXED);  // sysfs: not removable
  }
  // Checked after the block ends, once the loop device's scope has closed.
  EXPECT_EQ(qmtest::Sha256OfFile(image), before);
}

TEST(DiskDev, ImageEndingInsideASectorReadsZeroPadded) {
  qmtest::TempDir dir;
  const std::string path = dir.str() + "/short.img";
  // 1000 bytes are one full sector plus 488 bytes of a second one.
  std::vector<uint8_t> bytes(1000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  qmtest::WriteFileBytes(path, bytes);

  CDiskDev disk(path);
  // The partial last sector counts whole: 1000 bytes round up to 2 sectors.
  ASSERT_EQ(disk.GetSectorCount(), 2u);
  std::vector<uint8_t> buf(3 * 512, 0xCC);
  ASSERT_TRUE(disk.ReadSectors(buf.data(), 0, 3));  // cut to 2
  EXPECT_EQ(std::memcmp(buf.data(), bytes.data(), 1000), 0);
  // Bytes 1000 to 1023, past the end of the file, read back as zeros.
  for (size_t i = 1000; i < 1024; ++i) EXPECT_EQ(buf[i], 0) << i;
  EXPECT_EQ(buf[1024], 0xCC);
  ASSERT_TRUE(disk.ReadSectors(buf.data(), 1, 1));
  // Sector 1 holds file bytes 512 to 999, which is 488 bytes.
  EXPECT_EQ(std::memcmp(buf.data(), bytes.data() + 512, 488), 0);
  EXPECT_FALSE(disk.ReadSectors(buf.data(), 2, 1));
}

TEST(DiskDev, OnlyDiskNumbersUpTo31AndSectorSourcesOpen) {
  QM_FIXTURE(image, "fat32_small");
  qmtest::TempDir dir;
  const std::string fifo = dir.str() + "/fifo";
  // mkfifo makes a named pipe, a path that is neither a regular file nor a block device.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string empty = dir.str() + "/empty.img";
  qmtest::WriteFileBytes(empty, {});
  struct Case {
    std::string path;
    int number;
    bool opens;
    uint64_t sectors;
  } cases[] = {
      {image, -1, true, kFat32SmallSectors}, {image, 0, true, kFat32SmallSectors},
      {image, 31, true, kFat32SmallSectors}, {image, 32, false, 0},
      {image, -2, false, 0},                 {dir.str() + "/missing.img", -1, false, 0},
      {dir.str(), -1, false, 0},             {"/dev/null", -1, false, 0},
      {fifo, -1, false, 0},                  {empty, -1, true, 0},
  };
  std::vector<uint8_t> buf(512);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " #" + std::to_string(c.number));
    CDiskDev disk(c.path, c.number);
    EXPECT_EQ(disk.IsOpen(), c.opens);
    EXPECT_EQ(disk.GetSectorCount(), c.sectors);
    // A read of sector 0 succeeds only when there is at least one sector, so the empty image opens
    // but cannot be read.
    EXPECT_EQ(disk.ReadSectors(buf.data(), 0, 1), c.sectors > 0);
  }
}

TEST(DiskDev, DisksOf2To32SectorsAndMoreReportTheirSizeExactly) {
  qmtest::TempDir dir;
  const std::string path = dir.str() + "/big.img";
  // 2^32 + 7 sectors, a count that does not fit in 32 bits.
  const uint64_t sectors = (1ull << 32) + 7;
  const uint64_t marked = (1ull << 32) + 3;
  {
    std::ofstream(path).close();
    std::filesystem::resize_file(path, sectors * 512);
    int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    char mark[512];
    std::memset(mark, 'Q', sizeof(mark));
    // Writes 'Q' into sector marked, the only non-zero sector, which lies beyond sector 2^32.
    ASSERT_EQ(::pwrite(fd, mark, sizeof(mark), static_cast<off_t>(marked * 512)), 512);
    ::close(fd);
  }
  auto check = [&](CDiskDev& disk) {
    ASSERT_EQ(disk.GetSectorCount(), sectors);
    std::vector<uint8_t> buf(4 * 512, 0xCC);
    // Reads sectors marked - 1 to marked + 1: the first is zero, the middle all 'Q', the third
    // zero.
    ASSERT_TRUE(disk.ReadSectors(buf.data(), marked - 1, 3));
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(buf[512], 'Q');
    EXPECT_EQ(buf[1023], 'Q');
    EXPECT_EQ(buf[1024], 0);
    // Two sectors from the last one are cut to one and still succeed.
    EXPECT_TRUE(disk.ReadSectors(buf.data(), sectors - 1, 2));
    EXPECT_FALSE(disk.ReadSectors(buf.data(), sectors, 1));
  };
  CDiskDev image(path);
  check(image);
  QM_LOOP_DEVICE(loop, path);
  // The same checks run again through a loop device numbered 0.
  CDiskDev disk(loop.path(), 0);
  check(disk);
}
