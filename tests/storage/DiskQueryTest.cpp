/*
 * Tests ChooseDiskSectorCount, which picks a disk's sector count from an IDiskQuery's geometry,
 * its length and read-capacity answers for targets 0 and 1. FakeQuery scripts each answer, and
 * CDeviceNodeQuery gives real answers for a descriptor from OpenSectorSource. The table sets the
 * order. With no geometry the count is 0 and the device is not asked. A length at or above the
 * geometry wins. Otherwise an answer is taken, target 0 first, only if it lies above the geometry
 * by less than one cylinder; failing that, the geometry stands.
 */
#include <gtest/gtest.h>

#include <optional>

#include "TestSupport.h"
#include "storage/DeviceNodeQuery.h"
#include "storage/DiskDev.h"
#include "storage/DiskQuery.h"
#include "storage/SectorIo.h"

#include <unistd.h>

namespace {

// Made-up answers: nullopt for a question the device does not answer.
struct FakeQuery : IDiskQuery {
  std::optional<DiskGeometry> geometry;
  std::optional<uint64_t> lengthBytes;
  // Indexed by targetId, so only targets 0 and 1 are scripted; 0 means no answer.
  uint64_t capacity[2] = {0, 0};
  // Counts ReadCapacity calls, so a case can show whether the choice went on to ask the device.
  int capacityQuestions = 0;

  bool QueryGeometry(DiskGeometry* out) override {
    if (geometry) *out = *geometry;
    return geometry.has_value();
  }
  bool QueryLength(uint64_t* bytes) override {
    if (lengthBytes) *bytes = *lengthBytes;
    return lengthBytes.has_value();
  }
  uint64_t ReadCapacity(int targetId) override {
    ++capacityQuestions;
    return capacity[targetId];
  }
};

DiskGeometry Geometry(uint64_t cylinders, uint32_t heads = 255, uint32_t sectorsPerTrack = 63) {
  DiskGeometry g;
  g.cylinders = cylinders;
  g.tracksPerCylinder = heads;
  g.sectorsPerTrack = sectorsPerTrack;
  g.bytesPerSector = 512;
  g.mediaType = MEDIA_REMOVABLE;
  return g;
}

// 255 * 63 = 16065 sectors per cylinder.
constexpr uint64_t K = 255 * 63;   // one cylinder
// G = 16,065,000 sectors, the size of a 1000-cylinder geometry.
constexpr uint64_t G = 1000 * K;   // the geometry's size

}  // namespace

TEST(DiskSizeChoice, FollowsGeometryLengthAndReadCapacityInOrder) {
  struct Case {
    const char* what;
    bool geometry;
    std::optional<uint64_t> lengthSectors;
    uint64_t answer0, answer1;
    uint64_t expected;
    bool asksDevice;
  } cases[] = {
      {"no geometry: no medium", false, G, 0, 0, 0, false},
      {"length equal to the geometry", true, G, 0, 0, G, false},
      {"length above the geometry wins", true, G + 5 * K, G + 1, G + 1, G + 5 * K, false},
      {"2^32 sectors and more, exactly", true, (1ull << 32) + 1, 0, 0, (1ull << 32) + 1, false},
      {"length short, no SCSI answer: geometry", true, G - 1, 0, 0, G, true},
      {"no length, no SCSI answer: geometry", true, std::nullopt, 0, 0, G, true},
      {"both answers equal inside one cylinder", true, G - 1, G + 10, G + 10, G + 10, true},
      {"both answers more than a cylinder above: geometry", true, G - 1, G + K + 1, G + K + 1, G, true},
      {"answer exactly one cylinder above: geometry", true, G - 1, G + K, G + K, G, true},
      {"answer equal to the geometry: geometry", true, G - 1, G, G, G, true},
      {"answer below the geometry: geometry", true, G - 1, G - 100, G - 100, G, true},
      {"only target 1 answers", true, std::nullopt, 0, G + 7, G + 7, true},
      {"target 0 wins when both fit", true, G - 1, G + 3, G + 9, G + 3, true},
      {"target 1 when target 0 is implausible", true, G - 1, G + 2 * K, G + 9, G + 9, true},
      {"neither plausible", true, G - 1, G + 2 * K, G - 5, G, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeQuery q;
    // G / K gives 1000 cylinders.
    if (c.geometry) q.geometry = Geometry(G / K);
    // QueryLength reports bytes, so sectors are multiplied by 512.
    if (c.lengthSectors) q.lengthBytes = *c.lengthSectors * 512;
    q.capacity[0] = c.answer0;
    q.capacity[1] = c.answer1;
    EXPECT_EQ(ChooseDiskSectorCount(q), c.expected);
    EXPECT_EQ(q.capacityQuestions > 0, c.asksDevice);
  }
}

TEST(DiskSizeChoice, HugeMadeUpGeometryDoesNotWrap) {
  FakeQuery q;
  q.geometry = Geometry(UINT64_MAX / 2);
  q.lengthBytes = 4096;
  q.capacity[0] = q.capacity[1] = 12345;
  // UINT64_MAX / 2 cylinders times 16065 would wrap; the expected result is UINT64_MAX rather than
  // a small wrapped number.
  EXPECT_EQ(ChooseDiskSectorCount(q), UINT64_MAX);
}

TEST(DeviceNodeQuery, ImageFileAnswersLengthAndSynthesizedGeometry) {
  qmtest::TempDir dir;
  const std::string path = dir.str() + "/odd.img";
  qmtest::WriteFileBytes(path, std::vector<uint8_t>(20000 * 512 + 100, 1));
  int fd = OpenSectorSource(path);
  ASSERT_GE(fd, 0);
  CDeviceNodeQuery q(fd);
  uint64_t bytes = 0;
  ASSERT_TRUE(q.QueryLength(&bytes));
  EXPECT_EQ(bytes, 20001ull * 512);  // the short last sector counts whole
  DiskGeometry g;
  ASSERT_TRUE(q.QueryGeometry(&g));
  // 20001 sectors divided by 16065 per cylinder rounds down to 1 cylinder.
  EXPECT_EQ(g.cylinders, 1u);
  EXPECT_EQ(g.tracksPerCylinder, 255u);
  EXPECT_EQ(g.sectorsPerTrack, 63u);
  EXPECT_EQ(g.mediaType, MEDIA_FIXED);
  // A plain file gives no read-capacity answer, so it reads 0.
  EXPECT_EQ(q.ReadCapacity(0), 0u);
  // The length of 20001 sectors is above the one-cylinder geometry of 16065, so the length is
  // chosen.
  EXPECT_EQ(ChooseDiskSectorCount(q), 20001u);
  ::close(fd);
}

TEST(DeviceNodeQuery, LoopDeviceHasNoScsiAnswerButALength) {
  QM_FIXTURE(image, "fat32_small");
  QM_LOOP_DEVICE(loop, image);
  int fd = OpenSectorSource(loop.path());
  ASSERT_GE(fd, 0);
  CDeviceNodeQuery q(fd);
  uint64_t bytes = 0;
  ASSERT_TRUE(q.QueryLength(&bytes));
  // The loop device's length is the fixture's 300 MiB.
  EXPECT_EQ(bytes, 300ull * 1024 * 1024);
  EXPECT_EQ(q.ReadCapacity(0), 0u);
  EXPECT_EQ(q.MediaType(), MEDIA_FIXED);
  ::close(fd);
}
