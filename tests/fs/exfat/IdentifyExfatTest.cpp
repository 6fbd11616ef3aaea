/*
 * Checks IdentifyExfat and ExfatVolume::Open on an mkfs.exfat card image and on byte-patched
 * copies of it. The helpers read boot-sector fields at their fixed offsets and find root-directory
 * entries by their type byte in the root's first cluster. They also rewrite the boot checksum, so
 * a patched copy is refused only for the field it changes. IdentifyImage writes each copy to a
 * temporary file, opens it as a disk and returns the success flag, the size and the label.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "TestSupport.h"
#include "fs/exfat/ExfatBootChecksum.h"
#include "fs/exfat/ExfatVolume.h"
#include "fs/exfat/IdentifyExfat.h"
#include "storage/DiskDev.h"

namespace {

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  // The top byte is widened to uint32_t before the shift, so a byte of 0x80 or more does not shift
  // into the sign bit of int.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24;
}
void PutLe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Where things lie in an image made by mkfs.exfat.
struct Layout {
  // Sector and cluster sizes are in bytes; fat and root are byte offsets into the image.
  uint32_t sectorSize;
  uint64_t clusterSize;
  size_t fat;
  size_t root;  // byte offset of the root directory's first cluster
};
Layout LayoutOf(const std::vector<uint8_t>& img) {
  Layout l{};
  // Bytes 108 and 109 hold the sector size and the sectors per cluster as powers of two. For
  // example, 9 and 3 give 512-byte sectors and 4096-byte clusters.
  l.sectorSize = 1u << img[108];
  l.clusterSize = uint64_t{l.sectorSize} << img[109];
  l.fat = size_t{Le32(img, 80)} * l.sectorSize;
  // Cluster numbers start at 2, so the root lies (first cluster − 2) clusters past the cluster
  // heap. A heap at sector 2048, root cluster 4 and 4096-byte clusters give 1048576 + 8192 =
  // 1056768.
  l.root = size_t{Le32(img, 88)} * l.sectorSize + (Le32(img, 96) - 2) * l.clusterSize;
  return l;
}
size_t FindRootEntry(const std::vector<uint8_t>& img, uint8_t type) {
  Layout l = LayoutOf(img);
  // Only the first root cluster is searched, in 32-byte entry steps. On a miss the test is marked
  // failed and 0 is returned.
  for (size_t at = l.root; at < l.root + l.clusterSize; at += 32)
    if (img[at] == type) return at;
  ADD_FAILURE() << "no root entry of type " << int(type);
  return 0;
}
// Rewrites sector 11 after a change to the boot region, so that only the
// change itself is tested.
void Reseal(std::vector<uint8_t>& img) {
  // s is the sector size in bytes, so the checksum sector starts at byte 11 × s.
  uint32_t s = 1u << img[108];
  uint32_t sum = ExfatBootChecksum(ByteSpan(img.data(), img.size()), s);
  // The same 4-byte sum is repeated across the whole of sector 11.
  for (uint32_t i = 0; i < s; i += 4) PutLe32(img, 11 * s + i, sum);
}

struct Identified {
  bool ok = false;
  uint64_t size = 0;
  std::wstring label;
};
Identified IdentifyImage(const std::vector<uint8_t>& img, uint64_t sector = 0) {
  qmtest::TempDir dir;
  std::string path = dir.str() + "/card.img";
  qmtest::WriteFileBytes(path, img);
  // disk is declared after dir, so it is destroyed first.
  CDiskDev disk(path);
  disk.GetSectorCount();
  Identified r;
  r.ok = IdentifyExfat(&disk, sector, &r.size, &r.label);
  return r;
}

}  // namespace

TEST(IdentifyExfat, CardMadeByMkfsGivesSizeAndLabel) {
  QM_FIXTURE(image, "exfat_card");
  CDiskDev disk(image);
  ASSERT_EQ(disk.GetSectorCount(), 16384u);
  uint64_t size = 0;
  std::wstring label;
  ASSERT_TRUE(IdentifyExfat(&disk, 0, &size, &label));
  // 16384 sectors of 512 bytes, the same as the device: the volume fills the whole image.
  EXPECT_EQ(size, 16384u);
  EXPECT_EQ(label, L"CARD");
  auto volume = ExfatVolume::Open(&disk, 0);
  ASSERT_TRUE(volume);
  EXPECT_EQ(volume->BytesPerSector(), 512u);
  EXPECT_FALSE(volume->AllocationBitmap().empty());
  // Up-case entries are 16-bit, so the byte length is even.
  EXPECT_EQ(volume->UpcaseTable().size() % 2, 0u);
  EXPECT_GT(volume->RootDirectorySize(), 0u);
}

TEST(IdentifyExfat, VolumeInsideALargerDeviceIsFoundAtItsSector) {
  QM_FIXTURE(image, "exfat_card");
  // 2048 filler sectors of 0xEE come before the volume, so sector 0 holds no boot sector.
  std::vector<uint8_t> img(2048 * 512, 0xEE);
  std::vector<uint8_t> vol = qmtest::ReadFileBytes(image);
  img.insert(img.end(), vol.begin(), vol.end());
  EXPECT_TRUE(IdentifyImage(img, 2048).ok);
  EXPECT_FALSE(IdentifyImage(img, 0).ok);
}

TEST(IdentifyExfat, InUseBytesOfTheBootSectorStayOutOfTheChecksum) {
  QM_FIXTURE(image, "exfat_card");
  std::vector<uint8_t> img = qmtest::ReadFileBytes(image);
  img[106] ^= 0x02;  // volume dirty
  img[107] ^= 0x01;
  img[112] = 57;     // percent in use
  // There is no Reseal here: these flag and percent bytes are left out of the checksum, so the old
  // sum still has to match.
  Identified r = IdentifyImage(img);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.label, L"CARD");
}

TEST(IdentifyExfat, RefusesDamagedOrForeignVolumes) {
  QM_FIXTURE(image, "exfat_card");
  const std::vector<uint8_t> good = qmtest::ReadFileBytes(image);
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> patch;
  };
  // Cases that change a field call Reseal, so any refusal comes from the field itself. The two
  // checksum cases keep the old sum, so they test the checksum check. Types 0x83, 0x82 and 0x81
  // are the label, up-case table and allocation bitmap entries; clearing the in-use bit turns them
  // into 0x03, 0x02 and 0x01. A shift of 9 plus 17 gives 64 MiB clusters.
  const Case cases[] = {
      {"revision 1.1", [](auto& img) { img[104] = 1; Reseal(img); }},
      {"revision 2.0", [](auto& img) { img[105] = 2; Reseal(img); }},
      {"two FATs", [](auto& img) { img[110] = 2; Reseal(img); }},
      {"clusters of 64 MiB", [](auto& img) { img[109] = 17; Reseal(img); }},
      {"other file-system name", [](auto& img) { std::memcpy(&img[3], "EXFAT2  ", 8); Reseal(img); }},
      {"checksum sector differs in one word", [](auto& img) { img[11 * 512 + 200] ^= 1; }},
      {"boot code changed without new checksum", [](auto& img) { img[300] ^= 0xFF; }},
      {"label of 16 characters", [](auto& img) { img[FindRootEntry(img, 0x83) + 1] = 16; }},
      {"no up-case table", [](auto& img) { img[FindRootEntry(img, 0x82)] = 0x02; }},
      {"no allocation bitmap", [](auto& img) { img[FindRootEntry(img, 0x81)] = 0x01; }},
      {"up-case table of odd length", [](auto& img) { img[FindRootEntry(img, 0x82) + 24] |= 1; }},
      {"up-case table too long", [](auto& img) { PutLe32(img, FindRootEntry(img, 0x82) + 24, 131072); }},
      {"bitmap starting at the end mark", [](auto& img) { PutLe32(img, FindRootEntry(img, 0x81) + 20, 0xFFFFFFFF); }},
      {"bitmap too short for the clusters", [](auto& img) { PutLe32(img, FindRootEntry(img, 0x81) + 24, 1); }},
  };
  ASSERT_TRUE(IdentifyImage(good).ok);
  for (const Case& c : cases) {
    // Each case starts from a fresh copy of the good image.
    std::vector<uint8_t> img = good;
    c.patch(img);
    EXPECT_FALSE(IdentifyImage(img).ok) << c.name;
  }
}

TEST(IdentifyExfat, LabelIsCutAtItsCountAndMayBeMissing) {
  QM_FIXTURE(image, "exfat_card");
  std::vector<uint8_t> img = qmtest::ReadFileBytes(image);
  size_t label = FindRootEntry(img, 0x83);
  // The count byte of the label entry, cut from 4 to 2 characters.
  img[label + 1] = 2;
  EXPECT_EQ(IdentifyImage(img).label, L"CA");
  // 0x03 is the label type 0x83 with its in-use bit cleared.
  img[label] = 0x03;  // the label entry deleted
  Identified r = IdentifyImage(img);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.label, L"");
}

TEST(IdentifyExfat, RootDirectoryChainThatLoopsStillEnds) {
  QM_FIXTURE(image, "exfat_card");
  std::vector<uint8_t> img = qmtest::ReadFileBytes(image);
  Layout l = LayoutOf(img);
  uint32_t root = Le32(img, 96);
  // FAT entries are 4 bytes, so the root cluster's entry sits at fat + 4 × root.
  PutLe32(img, l.fat + 4 * root, root);  // the root's FAT entry points at itself
  Identified r = IdentifyImage(img);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.label, L"CARD");
}

TEST(IdentifyExfat, FourKilobyteSectorsAreCountedInSectorsOf512Bytes) {
  QM_FIXTURE(image, "exfat_4k");
  CDiskDev disk(image);
  disk.GetSectorCount();
  auto volume = ExfatVolume::Open(&disk, 0);
  ASSERT_TRUE(volume);
  EXPECT_EQ(volume->BytesPerSector(), 4096u);
  EXPECT_EQ(volume->VolumeLength(), 4096u);  // the field, in 4 KiB sectors
  uint64_t size = 0;
  std::wstring label;
  ASSERT_TRUE(IdentifyExfat(&disk, 0, &size, &label));
  // The size is counted in 512-byte sectors: 4096 sectors of 4096 bytes are 16 MiB, which is
  // 32768.
  EXPECT_EQ(size, 16u * 1024 * 1024 / 512);
  EXPECT_EQ(label, L"BIG");
}
