// The FAT engine over images made by mkfs.fat and mtools, driven the way the
// combined scan drives it.
#include <gtest/gtest.h>

#include <fstream>

#include "FatBytes.h"
#include "MemoryDev.h"
#include "PatchedDev.h"
#include "ScanHarness.h"
#include "TestSupport.h"
#include "fs/RawFileInfo.h"
#include "fs/ScanOptions.h"
#include "fs/fat/FATCandidates.h"
#include "fs/fat/FATSearchController.h"
#include "storage/DiskDev.h"

namespace {

// BPB fields read straight from an image, to compare the engine with.
struct Bpb {
  // Boot-record sector, then sectors per cluster, reserved, per-FAT, root-directory and total
  // sector counts, and the first data sector.
  uint64_t boot;
  uint32_t spc, reserved, fatSectors, rootSectors, totalSectors;
  uint64_t dataStart;
};

// Reads one 512-byte sector at bootSector and decodes little-endian BPB fields; if the read fails
// the buffer stays zero, so every field comes out zero.
Bpb ReadBpb(const std::string& image, uint64_t bootSector) {
  std::ifstream in(image, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(bootSector * 512));
  uint8_t b[512] = {};
  in.read(reinterpret_cast<char*>(b), 512);
  Bpb r;
  r.boot = bootSector;
  r.spc = b[13];
  r.reserved = b[14] | (b[15] << 8);
  const uint32_t fat16 = b[22] | (b[23] << 8);
  // A zero 16-bit sectors-per-FAT field means FAT32, whose 32-bit count sits at bytes 36 to 39.
  r.fatSectors = fat16 ? fat16 : (b[36] | (b[37] << 8) | (b[38] << 16) | (uint32_t{b[39]} << 24));
  // Root entries times 32 bytes over 512: 512 entries give 32 sectors; FAT32 stores 0 entries,
  // giving 0.
  r.rootSectors = (b[17] | (b[18] << 8)) * 32 / 512;
  const uint32_t total16 = b[19] | (b[20] << 8);
  r.totalSectors = total16 ? total16 : (b[32] | (b[33] << 8) | (b[34] << 16) | (uint32_t{b[35]} << 24));
  // Assumes two FAT copies: boot 0, reserved 32, FAT 1000 sectors, no root area gives data at
  // sector 2032.
  r.dataStart = bootSector + r.reserved + 2 * r.fatSectors + r.rootSectors;
  return r;
}

// Yields nullptr when the partition is not a FAT candidate.
const CFATSearchedPartitionInfo* AsFat(const std::unique_ptr<CSearchedPartitionInfo>& p) {
  return dynamic_cast<const CFATSearchedPartitionInfo*>(p.get());
}

// Sets scan options for one test and restores them afterwards.
class OptionsGuard {
public:
  // Copies the global options on construction and writes them back on destruction, so a test's
  // option changes cannot leak into later tests.
  OptionsGuard() : saved_(GetScanOptions()) {}
  ~OptionsGuard() { GetScanOptions() = saved_; }

private:
  ScanOptions saved_;
};

// Runs only the FAT engine; callers pass their own engine when they need to inspect its folder
// evidence after the scan.
ScanResult ScanWithFat(IStorageDev* dev, CFATSearchController* engine = nullptr) {
  CFATSearchController local;
  return ScanDevice(dev, {engine ? engine : &local});
}

// The seven flags an intact FAT32 volume earns with both FAT copies read and used.
constexpr uint32_t kAllFat32Evidence = FAT_EVIDENCE_FAT32_BOOT | FAT_EVIDENCE_FAT32_BACKUP_BOOT | FAT_EVIDENCE_FOLDER |
                                       FAT_EVIDENCE_FIRST_FAT | FAT_EVIDENCE_USE_FIRST_FAT | FAT_EVIDENCE_SECOND_FAT |
                                       FAT_EVIDENCE_USE_SECOND_FAT;

}  // namespace

TEST(FATSearchController, IntactFat32CardGivesOneFullyEvidencedCandidate) {
  QM_FIXTURE(image, "fat32_card");
  CDiskDev disk(image);
  ASSERT_GT(disk.GetSectorCount(), 0u);
  const Bpb bpb = ReadBpb(image, 0);
  CFATSearchController engine;
  const ScanResult r = ScanWithFat(&disk, &engine);

  ASSERT_EQ(r.partitions.size(), 1u) << "the candidate read from the backup boot sector as primary is dropped";
  const auto* p = AsFat(r.partitions[0]);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->fileSystemType, FS_FAT32);
  EXPECT_EQ(p->bootSector, 0u);
  EXPECT_EQ(p->sectorsPerCluster, bpb.spc);
  EXPECT_EQ(p->unitBaseSector, bpb.dataStart);
  EXPECT_EQ(p->sectorsPerFat, bpb.fatSectors);
  EXPECT_EQ(p->sectorCount, bpb.totalSectors);
  // For FAT32, rootDirectory holds the root cluster rather than a sector count.
  EXPECT_EQ(p->rootDirectory, 2u);
  EXPECT_EQ(p->evidenceFlags, kAllFat32Evidence);
  EXPECT_EQ(p->evidenceScore, 100);
  // DCIM, 100CANON, the holiday folder, DOCS, MANY and the deleted TRASH.
  EXPECT_EQ(p->matchedFolders, 6u);
  EXPECT_EQ(p->volumeLabel, L"CARD32");

  // counters[1] counts FAT boot records, which is why a backup boot sector adds one.
  EXPECT_EQ(r.statistics.counters[1], 2u) << "boot sector and its backup";
  EXPECT_EQ(r.statistics.counters[2], 6u);
  EXPECT_GE(r.statistics.counters[3], 2u) << "root directory and the second cluster of MANY";
  EXPECT_GE(r.statistics.counters[7], 140u);

  // The folder evidence stays for the tree builder.
  size_t heads = 0;
  for (const auto& [sector, f] : engine.GetFolderEvidence()) {
    if (!f.IsHead()) continue;
    ++heads;
    // Each head folder lies at its cluster's sector: cluster 5 with 8 sectors per cluster sits at
    // dataStart + 24.
    EXPECT_EQ(sector, bpb.dataStart + uint64_t{f.selfCluster - 2} * bpb.spc);
  }
  EXPECT_EQ(heads, 6u);
}

TEST(FATSearchController, CountsEntriesThatLandOnCarvedFilesOfTheirType) {
  QM_FIXTURE(image, "fat32_card");
  CDiskDev disk(image);
  ASSERT_GT(disk.GetSectorCount(), 0u);
  const Bpb bpb = ReadBpb(image, 0);
  // Stand in for the signature engine: every sector of the data area that
  // begins like a JPEG is a carved JPEG (type 32); one is given another type.
  CRawFileSet carved;
  std::vector<uint8_t> sector(512);
  // Looks only at the first sector of each cluster in the first 20000 data sectors; FF D8 FF is
  // the start of a JPEG.
  for (uint64_t s = bpb.dataStart; s < bpb.dataStart + 20000; s += bpb.spc) {
    ASSERT_TRUE(disk.ReadSectors(sector.data(), s, 1));
    if (sector[0] == 0xFF && sector[1] == 0xD8 && sector[2] == 0xFF) {
      auto rec = std::make_unique<CRawFileInfo>();
      rec->startSector = s;
      rec->fileType = 32;
      carved.Insert(std::move(rec));
    }
  }
  ASSERT_EQ(carved.Size(), 7u);
  // Retypes the first record in the set's order, so one carved file no longer matches its JPG
  // entry.
  carved.MutableRecords().begin()->second->fileType = 46;
  SetIterator iterator(&carved);
  CFATSearchController engine;
  engine.SetRawFileSet(&iterator);
  const ScanResult r = ScanWithFat(&disk, &engine);
  ASSERT_EQ(r.partitions.size(), 1u);
  // Seven JPG entries (two of them deleted), one carved file of another type.
  EXPECT_EQ(r.partitions[0]->identifiedFiles, 6u);
}

TEST(FATSearchController, WipedBootSectorsLeaveTheVolumeFoundByItsFolders) {
  QM_FIXTURE(image, "fat32_wiped");
  // geometry.txt holds the data start and sectors per cluster as two whitespace-separated numbers.
  std::ifstream geometry(qmtest::FixtureDir(image) / "geometry.txt");
  uint64_t dataStart = 0;
  uint32_t spc = 0;
  geometry >> dataStart >> spc;
  ASSERT_EQ(spc, 8u);
  CDiskDev disk(image);
  const ScanResult r = ScanWithFat(&disk);

  ASSERT_EQ(r.partitions.size(), 1u) << "the guesses with other cluster sizes are dropped";
  const auto* p = AsFat(r.partitions[0]);
  EXPECT_EQ(p->fileSystemType, FS_FAT32);
  EXPECT_EQ(p->sectorsPerCluster, spc);
  EXPECT_EQ(p->unitBaseSector, dataStart);
  // Four folder heads: the first proposes, the other three confirm.
  EXPECT_EQ(p->matchedFolders, 3u);
  EXPECT_EQ(p->evidenceFlags, uint32_t{FAT_EVIDENCE_FOLDER});
  // Folder evidence alone scores 30, against 100 for a fully evidenced volume.
  EXPECT_EQ(p->evidenceScore, 30);
  EXPECT_EQ(p->reservedSectors, 1);
  EXPECT_EQ(p->rootDirectory, 2u);
  EXPECT_EQ(p->bootSector + p->sectorCount, disk.GetSectorCount());
  // The guessed layout has one reserved sector, two FATs and no root area, ending where the device
  // ends.
  EXPECT_EQ(p->unitBaseSector, p->bootSector + 1 + 2 * uint64_t{p->sectorsPerFat});
  EXPECT_EQ(r.statistics.counters[1], 0u);
}

TEST(FATSearchController, FoldersOfAWipedFat16PartitionGuessFat16) {
  QM_FIXTURE(image, "fat16_mbr");
  CDiskDev disk(image);
  const Bpb bpb = ReadBpb(image, 2048);
  // The patched view zeroes the partition's boot sector without touching the image file.
  CPatchedDev wiped(&disk);
  wiped.Zero(2048, 1);
  const ScanResult r = ScanWithFat(&wiped);
  ASSERT_EQ(r.partitions.size(), 1u);
  const auto* p = AsFat(r.partitions[0]);
  EXPECT_EQ(p->fileSystemType, FS_FAT16);
  EXPECT_EQ(p->sectorsPerCluster, bpb.spc);
  EXPECT_EQ(p->unitBaseSector, bpb.dataStart);
  // The guessed root area is 32 sectors; the data-start check above shows the guess agrees with
  // the real layout.
  EXPECT_EQ(p->rootDirectory, 32u);
  EXPECT_EQ(p->bootSector + p->sectorCount, disk.GetSectorCount()) << "the guess ends with the device";
  EXPECT_EQ(p->matchedFolders, 1u);
}

TEST(FATSearchController, WithoutBootRecordsCandidatesComeFromFoldersOnly) {
  QM_FIXTURE(image, "fat32_card");
  OptionsGuard guard;
  // With boot-record search off, one of the six folder heads proposes the volume and five confirm
  // it, hence matchedFolders 5.
  GetScanOptions().searchBootRecords = 0;
  CDiskDev disk(image);
  const Bpb bpb = ReadBpb(image, 0);
  const ScanResult r = ScanWithFat(&disk);
  ASSERT_EQ(r.partitions.size(), 1u);
  const auto* p = AsFat(r.partitions[0]);
  EXPECT_EQ(p->unitBaseSector, bpb.dataStart);
  EXPECT_EQ(p->evidenceFlags, uint32_t{FAT_EVIDENCE_FOLDER});
  EXPECT_EQ(p->matchedFolders, 5u);
  EXPECT_EQ(r.statistics.counters[1], 0u);
}

TEST(FATSearchController, FatCopiesAreCreditedAsTheOptionsAllow) {
  QM_FIXTURE(image, "fat32_card");
  OptionsGuard guard;
  // Only USE_SECOND_FAT drops; SECOND_FAT stays, so the second copy is still noted as found.
  GetScanOptions().useSecondFat = 0;
  CDiskDev disk(image);
  const ScanResult r = ScanWithFat(&disk);
  ASSERT_EQ(r.partitions.size(), 1u);
  EXPECT_EQ(AsFat(r.partitions[0])->evidenceFlags, kAllFat32Evidence & ~uint32_t{FAT_EVIDENCE_USE_SECOND_FAT});
}

TEST(FATSearchController, PartitionedAndFloppyVolumes) {
  struct Case {
    const char* fixture;
    uint64_t boot;
    int type;
    uint32_t flags;
    uint64_t folders;
    const wchar_t* label;
  };
  const Case cases[] = {
      {"fat16_mbr", 2048, FS_FAT16, FAT_EVIDENCE_FAT16_BOOT | FAT_EVIDENCE_FOLDER | 0x3C0, 2, L"CARD16"},
      {"fat32_mbr", 8192, FS_FAT32, kAllFat32Evidence, 2, L"CAMERA"},
      // Folders confirm one-sector clusters too.
      {"fat12_floppy", 0, FS_FAT12, FAT_EVIDENCE_FAT12_BOOT | FAT_EVIDENCE_FOLDER | 0x3C0, 2, L"FLOPPY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    QM_FIXTURE(image, c.fixture);
    CDiskDev disk(image);
    const Bpb bpb = ReadBpb(image, c.boot);
    const ScanResult r = ScanWithFat(&disk);
    ASSERT_EQ(r.partitions.size(), 1u);
    const auto* p = AsFat(r.partitions[0]);
    EXPECT_EQ(p->fileSystemType, c.type);
    EXPECT_EQ(p->bootSector, c.boot);
    EXPECT_EQ(p->unitBaseSector, bpb.dataStart);
    EXPECT_EQ(p->sectorsPerCluster, bpb.spc);
    EXPECT_EQ(p->evidenceFlags, c.flags);
    EXPECT_EQ(p->evidenceScore, 100);
    EXPECT_EQ(p->matchedFolders, c.folders);
    EXPECT_EQ(p->volumeLabel, c.label);
    // Only FAT12 and FAT16 have a fixed root area to compare; FAT32's rootDirectory is a cluster.
    if (c.type != FS_FAT32) {
      EXPECT_EQ(p->rootDirectory, bpb.rootSectors);
    }
  }
}

TEST(FATSearchController, QuickFormattedCardKeepsItsOldFoldersAsEvidence) {
  QM_FIXTURE(image, "fat32_quickformat");
  CDiskDev disk(image);
  const Bpb bpb = ReadBpb(image, 0);
  CFATSearchController engine;
  const ScanResult r = ScanWithFat(&disk, &engine);
  ASSERT_EQ(r.partitions.size(), 1u);
  const auto* p = AsFat(r.partitions[0]);
  EXPECT_EQ(p->unitBaseSector, bpb.dataStart);
  EXPECT_EQ(p->evidenceFlags, kAllFat32Evidence);
  EXPECT_EQ(p->volumeLabel, L"NEWCARD");
  EXPECT_GE(p->matchedFolders, 3u);
}

TEST(FATSearchController, BootSectorWithoutFatCopiesOrFoldersIsDropped) {
  // A lone FAT16 boot sector at sector 100 of an otherwise empty device.
  BootParams params;
  params.type = FS_FAT16;
  params.sectorsPerCluster = 4;
  params.reserved = 1;
  params.rootEntries = 512;
  params.totSec32 = 65536;
  params.fatSz16 = 64;
  const std::vector<uint8_t> boot = MakeBootSector(params);
  // 70000 sectors hold the boot sector at 100 and the 65536 sectors it claims.
  qmtest::CMemoryDev dev(70000);
  std::memcpy(dev.Sector(100), boot.data(), 512);
  CFATSearchController engine;
  const ScanResult r = ScanWithFat(&dev, &engine);
  EXPECT_TRUE(r.partitions.empty());
  EXPECT_EQ(r.statistics.counters[1], 1u) << "it still counts as a FAT boot record";

  // With its first FAT where the boot sector says, it is kept.
  qmtest::CMemoryDev withFat(70000);
  std::memcpy(withFat.Sector(100), boot.data(), 512);
  const uint8_t fatStart[] = {0xF8, 0xFF, 0xFF, 0xFF};
  // Reserved is 1, so the first FAT starts right after the boot sector, at 101; F8 FF FF FF is the
  // FAT16 start pattern.
  std::memcpy(withFat.Sector(101), fatStart, 4);
  const ScanResult kept = ScanWithFat(&withFat);
  ASSERT_EQ(kept.partitions.size(), 1u);
  EXPECT_EQ(AsFat(kept.partitions[0])->evidenceFlags, uint32_t{FAT_EVIDENCE_FAT16_BOOT | 0x40 | 0x80});
  EXPECT_EQ(kept.partitions[0]->evidenceScore, 46 + 50);
}

TEST(FATSearchController, EngineContract) {
  CFATSearchController engine;
  EXPECT_EQ(engine.GetEngineKind(), ENGINE_FAT);
  for (int code : {0, 1, 2}) EXPECT_TRUE(engine.SupportsFileSystem(code));
  for (int code : {3, 6, 7, 8, 9}) EXPECT_FALSE(engine.SupportsFileSystem(code));
  std::vector<CSearchedPartitionInfo*> out;
  engine.CollectPartitions(out);
  // Before any scan there are no candidates to collect.
  EXPECT_TRUE(out.empty());
}
