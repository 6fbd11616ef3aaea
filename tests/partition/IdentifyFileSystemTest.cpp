/*
 * Checks which boot sectors IdentifyFileSystem claims, and that BitLocker is reported only when no
 * file system matches. Each case's bytes are served by an in-memory device. A hand-made sector
 * varies only the OEM name and the byte after it, while real FAT32 and NTFS boot regions come from
 * fixture images. For a BitLocker result the size and label must come back empty.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "MemoryDev.h"
#include "TestSupport.h"
#include "partition/IdentifyFileSystem.h"

namespace {

// The first sectors of a fixture image, enough for its boot region.
std::vector<uint8_t> Head(const std::string& image, uint64_t offset, size_t sectors) {
  // The buffer starts zeroed, so a fixture shorter than offset plus sectors * 512 leaves zeros in
  // the tail.
  std::vector<uint8_t> bytes(sectors * 512);
  std::ifstream in(image, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// Only the jump bytes, the eight-byte OEM name at offset 3, byte 11 and the 0x55 0xAA signature at
// 510 are set. The cases differ only by the name and byte 11.
std::vector<uint8_t> BootSectorNamed(const char* name, uint8_t after) {
  std::vector<uint8_t> sector(512, 0);
  sector[0] = 0xEB;
  sector[1] = 0x58;
  sector[2] = 0x90;
  std::memcpy(&sector[3], name, 8);
  sector[11] = after;
  sector[510] = 0x55;
  sector[511] = 0xAA;
  return sector;
}

}  // namespace

// Encrypted volumes are recognised by their OEM name alone, and only after
// the real file systems have been tried: a FAT volume formatted by Windows
// 98 carries "MSWIN4.1" too.
TEST(IdentifyFileSystem, BitLockerOnlyWhenNoFileSystemClaimsTheSector) {
  QM_FIXTURE(fat, "fat32_small");
  QM_FIXTURE(mbr, "part_mbr");
  std::vector<uint8_t> fatWin98 = Head(fat, 0, 64);
  // A real FAT32 boot region carrying the BitLocker To Go name must still be reported as FAT32.
  std::memcpy(&fatWin98[3], "MSWIN4.1", 8);

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool identified;
    int type;
  };
  const Case cases[] = {
      {"BitLocker", BootSectorNamed("-FVE-FS-", 0x00), true, FS_BITLOCKER},
      {"BitLocker To Go", BootSectorNamed("MSWIN4.1", 0x00), true, FS_BITLOCKER},
      {"MSWIN4.1 without the zero byte", BootSectorNamed("MSWIN4.1", 0x02), false, FS_UNKNOWN},
      {"other OEM name", BootSectorNamed("-FVE-FS_", 0x00), false, FS_UNKNOWN},
      {"FAT32 volume named MSWIN4.1", fatWin98, true, FS_FAT32},
      {"NTFS volume", Head(mbr, 34816ull * 512, 64), true, FS_NTFS},
      {"zeros", std::vector<uint8_t>(64 * 512, 0), false, FS_UNKNOWN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qmtest::CMemoryDev disk(c.bytes.data(), c.bytes.size());
    FsIdentification id;
    // A non-empty label beforehand shows that a BitLocker result clears it rather than leaving the
    // old value.
    id.label = L"stale";
    EXPECT_EQ(IdentifyFileSystem(&id, &disk, 0), c.identified);
    if (!c.identified) continue;
    EXPECT_EQ(id.fileSystemType, c.type);
    if (c.type == FS_BITLOCKER) {
      EXPECT_EQ(id.sizeSectors, 0u);
      EXPECT_EQ(id.label, L"");
    } else {
      EXPECT_GT(id.sizeSectors, 0u);
    }
  }
}
