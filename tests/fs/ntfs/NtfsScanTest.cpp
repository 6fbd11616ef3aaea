// The NTFS engine over volumes made by mkntfs and written through ntfs-3g,
// swept block by block as the combined scan does.
#include <gtest/gtest.h>

#include <optional>

#include "MemoryDev.h"
#include "NtfsRecordBuilder.h"
#include "NtfsScanHarness.h"
#include "TestSupport.h"
#include "fs/ntfs/NtfsEvidence.h"
#include "raw/FileTypeTable.h"
#include "storage/DiskDev.h"

using namespace ntfstest;

namespace {

// The boot sector's count is odd, so the tests expect the volume cut to whole clusters: 65535 / 8
// = 8191 clusters, and 8191 * 8 = 65528 sectors.
constexpr uint64_t kVolumeSectors = 65535;  // the boot sector's count; the copy lies after it
constexpr uint32_t kClusterSectors = 8;
// Other system records are expected at two sectors per record from here: record 2 at +4, record 4
// at +8 and record 10 at +20.
constexpr uint64_t kMftSector = 32;  // cluster 4

// Results copied or taken from the engine before Scan returns and the engine is destroyed; the
// partitions are owned here once Collect hands them over.
struct Sweep {
  std::vector<std::unique_ptr<CSearchedNTFSPartitionInfo>> partitions;
  std::vector<FileRecordRun> streams;
  std::vector<MftRecordEvidence> mftRecords;
  ScanStatistics statistics;
};

// The SetIterator lives in this frame, so the pointer given to the engine stays valid for the
// whole sweep. With a null carved set the engine gets none. Streams and records are read only
// after RunSweep has called EndSearch.
Sweep Scan(const std::string& image, uint64_t block = kScanBlock, CRawFileSet* carved = nullptr) {
  CDiskDev device(image);
  EXPECT_TRUE(device.IsOpen()) << image;
  device.GetSectorCount();
  CNTFSSearchController engine;
  std::optional<SetIterator> files;
  if (carved) engine.SetRawFileSet(&files.emplace(carved));
  Sweep s;
  RunSweep(engine, &device, block, &s.statistics);
  s.streams = engine.RecordStreams();
  s.mftRecords = engine.MftRecords();
  s.partitions = Collect(engine);
  return s;
}

// The highest evidenceScore wins. On equal scores the earlier partition is kept, and an empty list
// gives null.
const CSearchedNTFSPartitionInfo* Best(const Sweep& s) {
  const CSearchedNTFSPartitionInfo* best = nullptr;
  for (const auto& p : s.partitions) {
    if (!best || p->evidenceScore > best->evidenceScore) best = p.get();
  }
  return best;
}

}  // namespace

TEST(NtfsScan, IntactVolumeGivesOneStrongCandidate) {
  QM_FIXTURE(image, "ntfs_healthy");
  Sweep s = Scan(image);
  // Candidates are told apart by first sector and sectors per cluster, so this finds the volume at
  // sector 0 with 8-sector clusters, which must also score best.
  const CSearchedNTFSPartitionInfo* v = FindPartition(s.partitions, 0, kClusterSectors);
  ASSERT_TRUE(v);
  EXPECT_EQ(Best(s), v);
  const uint32_t f = v->evidenceFlags;
  EXPECT_TRUE(f & NTFS_EVIDENCE_BOOT_SECTOR);
  EXPECT_TRUE(f & NTFS_EVIDENCE_BOOT_COPY);
  EXPECT_TRUE(f & (NTFS_EVIDENCE_MFT | NTFS_EVIDENCE_MFT_AND_MIRROR));
  EXPECT_TRUE(f & NTFS_EVIDENCE_MFT_AND_MIRROR) << "the mirror lies after the master table";
  EXPECT_TRUE(f & NTFS_EVIDENCE_RESTART_FIRST);
  EXPECT_TRUE(f & NTFS_EVIDENCE_RESTART_SECOND);
  EXPECT_TRUE(f & NTFS_EVIDENCE_INDEX_BLOCK);
  EXPECT_GE(v->evidenceScore, 70);
  EXPECT_GE(v->matchedFolders, 1u);
  EXPECT_EQ(v->fileSystemType, FS_NTFS);
  EXPECT_EQ(v->bootSector, 0u);
  EXPECT_EQ(v->sectorCount, kVolumeSectors / kClusterSectors * kClusterSectors);
  EXPECT_EQ(v->clusterCount, kVolumeSectors / kClusterSectors);
  EXPECT_EQ(v->volumeSerial, 0x1234ABCD5678EF90ull);
  EXPECT_EQ(v->mftRecordSector, kMftSector);
  EXPECT_EQ(v->logFileRecordSector, kMftSector + 4);
  EXPECT_EQ(v->attrDefRecordSector, kMftSector + 8);
  EXPECT_EQ(v->upCaseRecordSector, kMftSector + 20);
  EXPECT_EQ(v->attrDefSectors, 5u);
  EXPECT_EQ(v->upCaseSectors, 256u);
  // 8192 bits, one per cluster, at 8 sectors per cluster: 65536 sectors.
  EXPECT_EQ(v->bitmapSectors, 1024u * 8 * kClusterSectors);  // a 1 KiB $Bitmap
  EXPECT_EQ(v->useMftPosition, 1);
  EXPECT_EQ(v->requireMftPosition, 0);
  // The copy of the boot sector at the end starts no volume of its own.
  EXPECT_FALSE(FindPartition(s.partitions, kVolumeSectors, kClusterSectors));
  // One for sector 0 and one for the copy after the volume.
  EXPECT_EQ(s.statistics.counters[STAT_NTFS_BOOT_RECORDS], 2u);
  EXPECT_GT(s.statistics.counters[STAT_NTFS_FILE_RECORDS], 80u);
  EXPECT_EQ(s.statistics.counters[STAT_TOTAL_FILES], s.statistics.counters[STAT_NTFS_FILE_RECORDS]);
  // The master table's "$MFT" record and its mirror's copy are both kept.
  ASSERT_GE(s.mftRecords.size(), 2u);
  EXPECT_EQ(s.mftRecords[0].sector, kMftSector);
  EXPECT_EQ(s.mftRecords[0].clusterSize, kClusterSectors);
  // Cluster 4 at 8 sectors per cluster is sector 32, the same place as kMftSector.
  EXPECT_EQ(s.mftRecords[0].runs[0].start, 4u);
}

TEST(NtfsScan, ZeroedFirstSectorStillPlacedByTheCopyAtTheEnd) {
  QM_FIXTURE(image, "ntfs_healthy");
  Sweep s = Scan((qmtest::FixtureDir(image) / "zeroed_boot.img").string());
  const CSearchedNTFSPartitionInfo* v = FindPartition(s.partitions, 0, kClusterSectors);
  ASSERT_TRUE(v);
  EXPECT_EQ(Best(s), v);
  EXPECT_TRUE(v->evidenceFlags & NTFS_EVIDENCE_BOOT_COPY);
  EXPECT_FALSE(v->evidenceFlags & NTFS_EVIDENCE_BOOT_SECTOR);
  EXPECT_EQ(v->volumeSerial, 0u);  // the copy only confirms a volume already found
  // Only the copy is counted; the zeroed sector adds nothing.
  EXPECT_EQ(s.statistics.counters[STAT_NTFS_BOOT_RECORDS], 1u);
}

TEST(NtfsScan, LostMftRecordLeavesTheVolumeToOtherEvidence) {
  QM_FIXTURE(image, "ntfs_healthy");
  Sweep s = Scan((qmtest::FixtureDir(image) / "lost_mft.img").string());
  const CSearchedNTFSPartitionInfo* v = FindPartition(s.partitions, 0, kClusterSectors);
  ASSERT_TRUE(v);
  EXPECT_EQ(Best(s), v);
  EXPECT_FALSE(v->evidenceFlags & (NTFS_EVIDENCE_MFT | NTFS_EVIDENCE_MFT_AND_MIRROR));
  EXPECT_TRUE(v->evidenceFlags & NTFS_EVIDENCE_MIRROR_ONLY);
  EXPECT_TRUE(v->evidenceFlags & NTFS_EVIDENCE_RESTART_FIRST);
  // Only the mirror's copy of "$MFT" is left; it is not the master table.
  for (const MftRecordEvidence& m : s.mftRecords) EXPECT_NE(m.sector, kMftSector);
  // With no master table record found, the position is all ones and is not used.
  EXPECT_EQ(v->mftRecordSector, ~0ull);
  EXPECT_EQ(v->useMftPosition, 0);
  EXPECT_EQ(v->upCaseSectors, 256u);  // found as the first $UpCase record inside the volume
}

TEST(NtfsScan, BlockSizeDoesNotChangeWhatIsFound) {
  QM_FIXTURE(image, "ntfs_healthy");
  Sweep reference = Scan(image);
  // None of these sizes is 6144, so these sweeps read straight from the device, while the
  // reference went through the read-ahead ring. Partitions and streams are compared by index, so
  // their order must match as well.
  for (uint64_t block : {1000ull, 37ull, 1ull}) {
    SCOPED_TRACE(block);
    Sweep s = Scan(image, block);
    ASSERT_EQ(s.partitions.size(), reference.partitions.size());
    for (size_t i = 0; i < s.partitions.size(); ++i) {
      const auto& a = *s.partitions[i];
      const auto& b = *reference.partitions[i];
      EXPECT_EQ(a.unitBaseSector, b.unitBaseSector);
      EXPECT_EQ(a.sectorsPerCluster, b.sectorsPerCluster);
      EXPECT_EQ(a.evidenceFlags, b.evidenceFlags);
      EXPECT_EQ(a.evidenceScore, b.evidenceScore);
      EXPECT_EQ(a.matchedFolders, b.matchedFolders);
      EXPECT_EQ(a.sectorCount, b.sectorCount);
    }
    ASSERT_EQ(s.streams.size(), reference.streams.size());
    for (size_t i = 0; i < s.streams.size(); ++i) {
      EXPECT_EQ(s.streams[i].firstSector, reference.streams[i].firstSector);
      EXPECT_EQ(s.streams[i].count, reference.streams[i].count);
    }
    EXPECT_EQ(s.statistics.counters[STAT_NTFS_FILE_RECORDS], reference.statistics.counters[STAT_NTFS_FILE_RECORDS]);
  }
}

TEST(NtfsScan, RecordCrossingABlockBoundaryIsJoined) {
  // 64 sectors in blocks of 7 make nine full blocks and a last block of one sector. Block 0 covers
  // sectors 0 to 6, so the record starts in block 0 and goes on into block 1.
  qmtest::CMemoryDev device(64);
  // A record whose first sector is the last one of a 7-sector block.
  device.Write(6, RecordBuilder().FileName(40, u"across.jpg").ResidentData({1, 2, 3}).Build());
  CNTFSSearchController engine;
  ScanStatistics statistics;
  RunSweep(engine, &device, 7, &statistics);
  ASSERT_EQ(engine.RecordStreams().size(), 1u);
  EXPECT_EQ(engine.RecordStreams()[0].firstSector, 6u);
  EXPECT_EQ(statistics.counters[STAT_NTFS_FILE_RECORDS], 1u);
}

TEST(NtfsScan, OnlyTheFirstThousandCandidatesOrThoseAboveTenSurvive) {
  // 600 lone boot sectors of 8-sector volumes make 1,200 candidates of 10
  // points each (first sector, and a copy reading 8 sectors before); one
  // volume past them has its copy too and scores 20.
  constexpr uint64_t kSpacing = 32;
  constexpr uint64_t kLone = 600;
  // Lone sectors lie at 32, 64, ... 19200, and the strong volume at 602 * 32 = 19264 with its copy
  // at 19272. All of them fit in the 19456-sector device, which takes four 6144-sector blocks
  // through the ring.
  qmtest::CMemoryDev device(kLone * kSpacing + 256);
  std::vector<uint8_t> boot(512, 0);
  // Fields the sweep reads: 512 bytes per sector at offset 11, one sector per cluster at 13, 8
  // total sectors at 40, and the 0x55 0xAA signature at 510.
  std::memcpy(boot.data() + 3, "NTFS    ", 8);
  Put16(boot, 11, 512);
  boot[13] = 1;
  Put32(boot, 40, 8);
  boot[510] = 0x55;
  boot[511] = 0xAA;
  for (uint64_t i = 1; i <= kLone; ++i) device.Write(i * kSpacing, boot);
  const uint64_t strong = (kLone + 2) * kSpacing;
  device.Write(strong, boot);
  device.Write(strong + 8, boot);
  CNTFSSearchController engine;
  RunSweep(engine, &device, 6144);
  auto partitions = Collect(engine);
  // The first 1000 candidates plus the one scoring 20; the remaining 200 of 10 points are dropped.
  EXPECT_EQ(partitions.size(), 1001u);
  const CSearchedNTFSPartitionInfo* v = FindPartition(partitions, strong, 1);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->evidenceScore, 20);
  EXPECT_EQ(v->evidenceFlags, uint32_t{NTFS_EVIDENCE_BOOT_SECTOR | NTFS_EVIDENCE_BOOT_COPY});
  // The copy at strong + 8 adds to the volume before it and starts no volume of its own.
  EXPECT_FALSE(FindPartition(partitions, strong + 8, 1));
}

TEST(NtfsScan, FilesLandingOnCarvedFilesOfTheirTypeAreCounted) {
  QM_FIXTURE(image, "ntfs_healthy");
  // Carved JPEG files wherever a cluster begins with a JPEG header.
  const int32_t jpeg = GetFileTypeTable().CodeFromExtension(L"JPG");
  ASSERT_GT(jpeg, 0);
  CRawFileSet carved;
  CDiskDev device(image);
  std::vector<uint8_t> sector(512);
  // Only the first sector of each cluster is read and checked.
  for (uint64_t s = 0; s < device.GetSectorCount(); s += kClusterSectors) {
    ASSERT_TRUE(device.ReadSectors(sector.data(), s, 1));
    if (sector[0] != 0xFF || sector[1] != 0xD8 || sector[2] != 0xFF) continue;
    auto file = std::make_unique<CRawFileInfo>();
    file->startSector = s;
    file->fileType = jpeg;
    carved.Insert(std::move(file));
  }
  ASSERT_EQ(carved.Size(), 5u);  // four photos and the deleted one
  Sweep s = Scan(image, kScanBlock, &carved);
  const CSearchedNTFSPartitionInfo* v = FindPartition(s.partitions, 0, kClusterSectors);
  ASSERT_TRUE(v);
  // With the carved set, all 5 carved JPEGs are matched by files of the volume; the sweep without
  // it matches none.
  EXPECT_EQ(v->identifiedFiles, 5u);
  Sweep without = Scan(image);
  EXPECT_EQ(FindPartition(without.partitions, 0, kClusterSectors)->identifiedFiles, 0u);
}
