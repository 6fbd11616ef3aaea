/*
 * Tests the search for dynamic volumes across a list of disk images: FindDynamicVolumes reads the
 * group database the member disks carry, returns the number of volumes and fills one record per
 * volume with its kind, size, file system, label and a device that reads it. Each device's data is
 * checked against an image of the volume as written, for simple, spanned, striped, mirrored and
 * RAID5 volumes, whole and with members missing. Further cases cover the order of records and
 * extents, a striped volume past 2^31 sectors, records with a dropped fragment, the kind names,
 * and a failing stripe member.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "FaultInjectingDev.h"
#include "PatternDev.h"
#include "TestSupport.h"
#include "storage/enum/DynamicVolumes.h"
#include "storage/enum/StripedVolumeDevice.h"

namespace {

// Each disk is given its index in the list; the size check names any image that reports no
// sectors.
DiskList OpenDisks(const std::string& fixture, const std::vector<std::string>& names) {
  DiskList disks;
  for (const std::string& name : names) {
    auto disk = std::make_unique<CDiskDev>((qmtest::FixtureDir(fixture) / name).string(), static_cast<int>(disks.size()));
    EXPECT_GT(disk->GetSectorCount(), 0u) << name;
    disks.push_back(std::move(disk));
  }
  return disks;
}

// Reads the whole volume in runs of 1,000 sectors, which do not line up
// with the 128-sector stripe units.
std::vector<uint8_t> ReadAll(IStorageDev* device, bool* ok) {
  const uint64_t n = device->GetSectorCount();
  std::vector<uint8_t> data(n * 512);
  *ok = true;
  // A failed run clears *ok but the loop goes on, so the whole buffer is still filled for the
  // comparison; the last run is cut to the sectors left.
  for (uint64_t s = 0; s < n; s += 1000) {
    const uint64_t count = std::min<uint64_t>(1000, n - s);
    if (!device->ReadSectors(data.data() + s * 512, s, count)) *ok = false;
  }
  return data;
}

std::vector<uint8_t> Original(const std::string& fixture, const std::string& name) {
  return qmtest::ReadFileBytes((qmtest::FixtureDir(fixture) / name).string());
}

}  // namespace

TEST(FindDynamicVolumes, EachKindIsBuiltAndReadsItsVolume) {
  QM_FIXTURE(fixture, "ldm_volumes");
  struct Case {
    std::vector<std::string> disks;
    int kind;
    const wchar_t* typeName;
    uint64_t size;
    int fileSystem;
    const wchar_t* label;
    const char* original;
  };
  const Case cases[] = {
      {{"simple_d1.img"}, DYNAMIC_SIMPLE, L"SIMPLE", 8192, FS_FAT12, L"SIMPLEVOL", "simple.vol"},
      {{"span_d1.img", "span_d2.img"}, DYNAMIC_SPANNED, L"SPANNED", 5120, FS_NTFS, L"", "span.vol"},
      {{"stripe_d1.img", "stripe_d2.img", "stripe_d3.img"}, DYNAMIC_STRIPED, L"STRIPPED", 6144, FS_NTFS, L"", "stripe.vol"},
      {{"mirror_d1.img", "mirror_d2.img"}, DYNAMIC_MIRROR, L"MIRROR", 4096, FS_NTFS, L"", "mirror.vol"},
      {{"raid5_d1.img", "raid5_d2.img", "raid5_d3.img"}, DYNAMIC_RAID5, L"RAID5", 8192, FS_FAT16, L"RAID5VOL", "raid5.vol"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.original);
    DiskList disks = OpenDisks(fixture, c.disks);
    std::vector<DynamicVolumeRecord> records;
    // Every member holds the group's database: the volume is listed once.
    ASSERT_EQ(FindDynamicVolumes(disks, records), 1);
    const DynamicVolumeRecord& r = records[0];
    ASSERT_TRUE(r.device);
    EXPECT_EQ(r.device->GetVolumeKind(), c.kind);
    EXPECT_EQ(r.device->GetDeviceType(), DEVICE_DYNAMIC_VOLUME);
    EXPECT_EQ(r.typeName, c.typeName);
    EXPECT_EQ(r.sizeSectors, c.size);
    EXPECT_EQ(r.fileSystemType, c.fileSystem);
    EXPECT_EQ(r.label, c.label);
    EXPECT_EQ(r.mountPoint, "");
    bool ok = false;
    // The whole volume, read back in 1,000-sector runs, must match the volume's image byte for
    // byte.
    EXPECT_TRUE(ReadAll(r.device.get(), &ok) == Original(fixture, c.original));
    EXPECT_TRUE(ok);
    std::vector<uint8_t> buf(512);
    // A read starting at the volume's size, one past its last sector, fails.
    EXPECT_FALSE(r.device->ReadSectors(buf.data(), c.size, 1));
  }
}

TEST(FindDynamicVolumes, Raid5RebuildsAnAbsentMemberFromParity) {
  QM_FIXTURE(fixture, "ldm_volumes");
  const std::vector<uint8_t> original = Original(fixture, "raid5.vol");
  const std::vector<std::string> all = {"raid5_d1.img", "raid5_d2.img", "raid5_d3.img"};
  // Each member is left out in turn; the two that remain must still give all of the volume's data,
  // so the absent column is rebuilt from parity.
  for (size_t missing = 0; missing < all.size(); ++missing) {
    SCOPED_TRACE(all[missing]);
    std::vector<std::string> present;
    for (size_t i = 0; i < all.size(); ++i)
      if (i != missing) present.push_back(all[i]);
    DiskList disks = OpenDisks(fixture, present);
    std::vector<DynamicVolumeRecord> records;
    ASSERT_EQ(FindDynamicVolumes(disks, records), 1);
    EXPECT_EQ(records[0].sizeSectors, 8192u);
    EXPECT_EQ(records[0].fileSystemType, FS_FAT16);
    EXPECT_EQ(records[0].label, L"RAID5VOL");
    bool ok = false;
    EXPECT_TRUE(ReadAll(records[0].device.get(), &ok) == original);
    EXPECT_TRUE(ok);
  }
  // With two members gone the data cannot be rebuilt: not listed.
  DiskList one = OpenDisks(fixture, {"raid5_d2.img"});
  std::vector<DynamicVolumeRecord> records;
  EXPECT_EQ(FindDynamicVolumes(one, records), 0);
}

TEST(FindDynamicVolumes, SpannedVolumeReadsZerosWhereAMemberIsMissing) {
  QM_FIXTURE(fixture, "ldm_volumes");
  DiskList disks = OpenDisks(fixture, {"span_d1.img"});
  std::vector<DynamicVolumeRecord> records;
  ASSERT_EQ(FindDynamicVolumes(disks, records), 1);
  EXPECT_EQ(records[0].sizeSectors, 5120u);
  bool ok = false;
  std::vector<uint8_t> data = ReadAll(records[0].device.get(), &ok);
  EXPECT_TRUE(ok);
  std::vector<uint8_t> expected = Original(fixture, "span.vol");
  // Only span_d1 is present; it supplies the first 2048 of the 5120 sectors, the other 3072 read
  // as zeros, and every read still reports success.
  std::fill(expected.begin() + 2048 * 512, expected.end(), 0);
  EXPECT_TRUE(data == expected);
}

TEST(FindDynamicVolumes, MirrorReadsFromTheRemainingPlex) {
  QM_FIXTURE(fixture, "ldm_volumes");
  const std::vector<uint8_t> original = Original(fixture, "mirror.vol");
  // Either plex alone gives the whole mirrored volume.
  for (const char* name : {"mirror_d1.img", "mirror_d2.img"}) {
    SCOPED_TRACE(name);
    DiskList disks = OpenDisks(fixture, {name});
    std::vector<DynamicVolumeRecord> records;
    ASSERT_EQ(FindDynamicVolumes(disks, records), 1);
    EXPECT_EQ(records[0].device->GetVolumeKind(), DYNAMIC_MIRROR);
    bool ok = false;
    EXPECT_TRUE(ReadAll(records[0].device.get(), &ok) == original);
  }
}

TEST(FindDynamicVolumes, EveryGroupIsListedOnceFromAllDisks) {
  QM_FIXTURE(fixture, "ldm_volumes");
  DiskList disks = OpenDisks(fixture, {"raid5_d3.img", "simple_d1.img", "raid5_d1.img", "span_d2.img", "stripe_d1.img",
                                       "raid5_d2.img", "mirror_d1.img", "stripe_d2.img", "mirror_d2.img", "span_d1.img",
                                       "stripe_d3.img"});
  std::vector<DynamicVolumeRecord> records;
  // Eleven images in mixed order make five groups; the records follow the order in which each
  // group's first disk appears: raid5_d3 at 0, simple_d1 at 1, span_d2 at 3, stripe_d1 at 4,
  // mirror_d1 at 6.
  ASSERT_EQ(FindDynamicVolumes(disks, records), 5);
  std::vector<int> kinds;
  for (const auto& r : records) kinds.push_back(r.device->GetVolumeKind());
  EXPECT_EQ(kinds, (std::vector<int>{DYNAMIC_RAID5, DYNAMIC_SIMPLE, DYNAMIC_SPANNED, DYNAMIC_STRIPED, DYNAMIC_MIRROR}));
  std::vector<VolumeExtent> extents;
  records[0].device->GetExtents(extents);
  ASSERT_EQ(extents.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(extents[i].column, i);
    EXPECT_EQ(extents[i].diskStart, 63u);
    // Each member gives 4096 sectors from its sector 63; three columns of 4096 make a volume of
    // 8192 sectors, two columns' worth, the rest being parity.
    EXPECT_EQ(extents[i].length, 4096u);
  }
  // Extents come in column order, not list order: columns 0, 1 and 2 are raid5_d1, raid5_d2 and
  // raid5_d3, at list places 2, 5 and 0.
  EXPECT_EQ(extents[0].disk, disks[2].get());
  EXPECT_EQ(extents[1].disk, disks[5].get());
  EXPECT_EQ(extents[2].disk, disks[0].get());
}

TEST(FindDynamicVolumes, StripedVolumeBeyond2To31SectorsMapsItsUpperHalf) {
  QM_FIXTURE(fixture, "ldm_volumes");
  DiskList disks = OpenDisks(fixture, {"big_d1.img", "big_d2.img"});
  std::vector<DynamicVolumeRecord> records;
  ASSERT_EQ(FindDynamicVolumes(disks, records), 1);
  IStorageDev* volume = records[0].device.get();
  // Each of the two columns is 2^30 + 2^18 sectors, so the volume has 2^31 + 2^19 sectors and its
  // upper half lies past 2^31.
  const uint64_t column = (1ull << 30) + (1ull << 18);
  EXPECT_EQ(volume->GetSectorCount(), 2 * column);
  std::ifstream markers(qmtest::FixtureDir(fixture) / "markers.txt");
  uint64_t sector = 0;
  std::string marker;
  int seen = 0;
  // markers.txt holds pairs of a sector number and a 16-character marker; the read takes one
  // sector on each side, and the marker must start the middle one, the named sector.
  while (markers >> sector >> marker) {
    std::vector<uint8_t> buf(3 * 512);
    ASSERT_TRUE(volume->ReadSectors(buf.data(), sector - 1, 3));
    EXPECT_EQ(std::string(buf.begin() + 512, buf.begin() + 512 + 16), marker) << sector;
    ++seen;
  }
  EXPECT_EQ(seen, 2);
  std::vector<uint8_t> buf(512);
  // The last sector reads and the one after it fails.
  EXPECT_TRUE(volume->ReadSectors(buf.data(), 2 * column - 1, 1));
  EXPECT_FALSE(volume->ReadSectors(buf.data(), 2 * column, 1));
}

TEST(FindDynamicVolumes, RecordMissingAFragmentIsDiscarded) {
  QM_FIXTURE(fixture, "ldm_volumes");
  qmtest::TempDir dir;
  std::vector<uint8_t> disk = Original(fixture, "span_d1.img");
  // Only the records that carry the spanned volume's long name (volume and
  // component) are split in two; drop their second fragments.
  size_t dropped = 0;
  // Steps through the image in 128-byte records, zeroing each one that begins with "VBLK" and has
  // 1 at byte 13; exactly two such records are expected.
  for (size_t at = 0; at + 128 <= disk.size(); at += 128) {
    if (std::equal(disk.begin() + at, disk.begin() + at + 4, "VBLK") && disk[at + 13] == 1) {
      std::fill(disk.begin() + at, disk.begin() + at + 128, 0);
      ++dropped;
    }
  }
  ASSERT_EQ(dropped, 2u);
  qmtest::WriteFileBytes(dir.str() + "/span_d1.img", disk);
  DiskList disks;
  disks.push_back(std::make_unique<CDiskDev>(dir.str() + "/span_d1.img", 0));
  // The size is asked for before the search, as OpenDisks does through its check.
  disks[0]->GetSectorCount();
  std::vector<DynamicVolumeRecord> records;
  // With those fragments gone the spanned volume is not listed at all.
  EXPECT_EQ(FindDynamicVolumes(disks, records), 0);
}

TEST(DynamicTypeName, NamesTheKinds) {
  EXPECT_STREQ(DynamicTypeName(DYNAMIC_SIMPLE), L"SIMPLE");
  EXPECT_STREQ(DynamicTypeName(DYNAMIC_MIRROR), L"MIRROR");
  EXPECT_STREQ(DynamicTypeName(DYNAMIC_SPANNED), L"SPANNED");
  EXPECT_STREQ(DynamicTypeName(DYNAMIC_STRIPED), L"STRIPPED");
  EXPECT_STREQ(DynamicTypeName(DYNAMIC_RAID5), L"RAID5");
  // A value that names no kind, here 1, gives "UNKNOWN".
  EXPECT_STREQ(DynamicTypeName(1), L"UNKNOWN");
}

TEST(StripedVolume, AFailingMemberGivesZerosForItsUnitsOnly) {
  // Two members of 1,024 sectors; the second fails everywhere.
  qmtest::CPatternDev first(1024), second(1024);
  qmtest::CFaultInjectingDev failing(&second);
  failing.FailSectors(0, 1024);
  std::vector<VolumeExtent> extents(2);
  for (size_t i = 0; i < 2; ++i) {
    extents[i].column = static_cast<uint32_t>(i);
    extents[i].length = 1024;
    extents[i].disk = i == 0 ? static_cast<IStorageDev*>(&first) : &failing;
  }
  VolumeInfo info;
  info.sizeSectors = 2048;
  CStripedVolumeDevice volume(info, extents);
  // Units 0 and 1: the first from member 0 (its sectors 0..127), the
  // second from the failing member.
  std::vector<uint8_t> buf(256 * 512, 0xCC);
  ASSERT_TRUE(volume.ReadSectors(buf.data(), 0, 256));
  EXPECT_EQ(qmtest::CPatternDev::FirstMismatch(buf.data(), 0, 128), 128u);
  // The failing member's unit comes back as zeros while member 0's unit keeps its data and the
  // read as a whole succeeds.
  EXPECT_EQ(std::count(buf.begin() + 128 * 512, buf.end(), 0), 128 * 512);
}
