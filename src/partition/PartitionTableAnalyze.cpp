/*
 * Builds partition records for a disk. AnalysePartitionTable rejects dynamic disks, then either
 * walks the GPT entry array behind a protective MBR or tries a file system at sector 0 followed by
 * the MBR and its extended chain. TableReader appends to the caller's vector, and every partition
 * passes through AddPartition, which clamps its length to the disk, probes its file system and
 * gives it a CPartitionDevice window. HasRecordAt and visitedEbrs_ guard the extended-chain walk
 * against loops.
 */
#include "partition/PartitionTableAnalyze.h"

#include <array>
#include <set>

#include "partition/GptPartitionType.h"
#include "partition/IdentifyFileSystem.h"
#include "partition/MbrSector.h"

namespace {

// The entry array is read from a fixed place: 32 sectors from LBA 2, 16384 bytes holding 128
// entries of 128 bytes.
constexpr uint64_t kGptEntriesLba = 2;
constexpr uint64_t kGptEntrySectors = 32;
constexpr size_t kGptEntrySize = 128;
constexpr size_t kGptEntryCount = 128;
// Far more logical partitions than any tool creates; stops chains that
// wander through extended boot records holding no logical partition.
constexpr int kMaxExtendedRecords = 1024;

bool ReadSector(IStorageDev* disk, uint64_t sector, std::array<uint8_t, 512>* buf) {
  return disk->ReadSectors(buf->data(), sector, 1);
}

class TableReader {
public:
  TableReader(IStorageDev* disk, std::vector<PartitionRecord>& records)
      : disk_(disk), records_(records), diskSize_(disk->GetSectorCount()) {}

  void ReadWholeDevice();
  void ReadMbr();
  void ReadGpt();

private:
  void FollowExtendedChain(uint64_t ebrSector, uint64_t extendedBase);
  void AddPartition(uint64_t start, uint64_t count);
  bool HasRecordAt(uint64_t start) const;
  // True when a FAT, NTFS or exFAT volume begins at the sector.
  bool HoldsDataVolume(uint64_t start) const;

  IStorageDev* disk_;
  std::vector<PartitionRecord>& records_;
  uint64_t diskSize_;
  // EBR sectors already followed; revisiting one ends that branch of the walk.
  std::set<uint64_t> visitedEbrs_;
};

void TableReader::ReadWholeDevice() {
  FsIdentification id;
  if (!IdentifyFileSystem(&id, disk_, 0)) return;
  // A file system that states no size, or more than the disk holds, is given the whole disk.
  const uint64_t length = (id.sizeSectors == 0 || id.sizeSectors > diskSize_) ? diskSize_ : id.sizeSectors;
  if (length == 0) return;
  PartitionRecord record;
  record.startSector = 0;
  record.length = length;
  record.fileSystemType = id.fileSystemType;
  record.label = id.label;
  record.device = std::make_unique<CPartitionDevice>(disk_, 0, length);
  records_.push_back(std::move(record));
}

void TableReader::ReadMbr() {
  std::array<uint8_t, 512> sector{};
  if (!ReadSector(disk_, 0, &sector)) return;
  ByteSpan table(sector.data(), sector.size());
  if (!IsValidMbrSector(table)) return;
  for (int i = 0; i < 4; ++i) {
    const MbrEntry entry = ReadMbrEntry(table, i);
    if (entry.empty || entry.type == kPartitionTypeDynamicDisk) continue;
    if (entry.IsExtended()) {
      // The extended partition's start serves both as the first EBR and as the base for every
      // later EBR link.
      FollowExtendedChain(entry.startSector, entry.startSector);
    } else {
      AddPartition(entry.startSector, entry.sectorCount);
    }
  }
}

void TableReader::FollowExtendedChain(uint64_t ebrSector, uint64_t extendedBase) {
  if (!visitedEbrs_.insert(ebrSector).second) return;
  // The count is checked after insertion, so at most 1024 EBRs are read.
  if (visitedEbrs_.size() > kMaxExtendedRecords) return;
  std::array<uint8_t, 512> sector{};
  if (!ReadSector(disk_, ebrSector, &sector)) return;
  ByteSpan table(sector.data(), sector.size());
  if (!IsValidMbrSector(table)) return;
  for (int i = 0; i < 4; ++i) {
    const MbrEntry entry = ReadMbrEntry(table, i);
    if (entry.empty) continue;
    // A chain that leads back to a partition already listed is a loop.
    if (HasRecordAt(ebrSector + entry.startSector)) return;
    if (entry.type == kPartitionTypeDynamicDisk) continue;
    if (entry.IsExtended()) {
      // Links to the next EBR are relative to the extended partition, and logical partitions are
      // relative to their own EBR. For example, for a first EBR at 2048 with entries starting at
      // 63 and 10000, the partition is at 2111 and the next EBR at 12048.
      FollowExtendedChain(extendedBase + entry.startSector, extendedBase);
    } else {
      AddPartition(ebrSector + entry.startSector, entry.sectorCount);
    }
  }
}

bool TableReader::HoldsDataVolume(uint64_t start) const {
  // Sectors past the disk are not probed.
  if (start >= diskSize_) return false;
  FsIdentification id;
  if (!IdentifyFileSystem(&id, disk_, start)) return false;
  switch (id.fileSystemType) {
    case FS_FAT12:
    case FS_FAT16:
    case FS_FAT32:
    case FS_NTFS:
    case FS_EXFAT:
      return true;
    default:
      return false;
  }
}

bool TableReader::HasRecordAt(uint64_t start) const {
  for (const PartitionRecord& r : records_) {
    if (r.startSector == start) return true;
  }
  return false;
}

void TableReader::AddPartition(uint64_t start, uint64_t count) {
  // A partition starting at or beyond the end of the disk is dropped.
  if (start >= diskSize_) return;
  uint64_t length = count;
  // Zero or too-large counts run to the disk's end: with a 1000-sector disk, start 900 and count
  // 500 give 100.
  if (count == 0 || count > diskSize_ - start) length = diskSize_ - start;
  PartitionRecord record;
  record.startSector = start;
  FsIdentification id;
  if (IdentifyFileSystem(&id, disk_, start)) {
    // A smaller size stated by the file system replaces the table's length; a larger one is
    // ignored.
    if (id.sizeSectors > 0 && id.sizeSectors < diskSize_ - start) length = id.sizeSectors;
    record.fileSystemType = id.fileSystemType;
    record.label = id.label;
  }
  record.length = length;
  record.device = std::make_unique<CPartitionDevice>(disk_, start, length);
  records_.push_back(std::move(record));
}

void TableReader::ReadGpt() {
  std::vector<uint8_t> entries(kGptEntrySectors * 512);
  if (!disk_->ReadSectors(entries.data(), kGptEntriesLba, kGptEntrySectors)) return;
  ByteSpan array(entries.data(), entries.size());
  for (size_t i = 0; i < kGptEntryCount; ++i) {
    ByteSpan entry = array.Slice(i * kGptEntrySize, kGptEntrySize);
    // Starting and ending LBAs of the entry, both inclusive.
    const uint64_t first = entry.Le64At(32);
    const uint64_t last = entry.Le64At(40);
    // An entry ending before it starts describes nothing.
    if (last < first) continue;
    // The type is a hint: tools give FAT and NTFS volumes other types
    // (sgdisk and fdisk choose "Linux filesystem"), so an entry of a type
    // not in the list still counts when its first sector holds one.
    if (!IsKnownGptType(entry) && !(IsUsedGptEntry(entry) && HoldsDataVolume(first))) continue;
    // Bounds are inclusive, so first 2048 and last 4095 give 2048 sectors. A zeroed entry (0, 0)
    // is neither used nor a known type, so it was skipped above.
    AddPartition(first, last - first + 1);
  }
}

}  // namespace

bool IsDynamicDisk(IStorageDev* disk) {
  std::array<uint8_t, 512> sector{};
  if (!ReadSector(disk, 0, &sector)) return false;
  ByteSpan table(sector.data(), sector.size());
  for (int i = 0; i < 4; ++i) {
    if (ReadMbrEntry(table, i).type == kPartitionTypeDynamicDisk) return true;
  }
  return false;
}

bool HasProtectiveMbr(IStorageDev* disk) {
  std::array<uint8_t, 512> sector{};
  if (!ReadSector(disk, 0, &sector)) return false;
  ByteSpan table(sector.data(), sector.size());
  if (table.U8At(510) != 0x55 || table.U8At(511) != 0xAA) return false;
  return ReadMbrEntry(table, 0).type == kPartitionTypeProtectiveGpt;
}

int AnalysePartitionTable(IStorageDev* disk, std::vector<PartitionRecord>& records) {
  if (!disk) return static_cast<int>(records.size());
  // Returns 0 here rather than the list's size, with records left as they were.
  if (IsDynamicDisk(disk)) return 0;
  TableReader reader(disk, records);
  if (HasProtectiveMbr(disk)) {
    reader.ReadGpt();
  } else {
    // Without a protective MBR, both the sector-0 file system and the MBR entries are read, and
    // either may add records.
    reader.ReadWholeDevice();
    reader.ReadMbr();
  }
  return static_cast<int>(records.size());
}
