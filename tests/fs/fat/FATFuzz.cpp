// Arbitrary sectors through every FAT parser: boot-sector view and
// geometry, volume label, FAT tables, directory entries and records, sector
// classification, the scan engine over a small device, and the tree builder
// for what the engine found and for a volume the input describes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fs/RawFileInfo.h"
#include "fs/ScanOptions.h"
#include "fs/ScanStatistics.h"
#include "fs/fat/FATBootSector.h"
#include "fs/FileNode.h"
#include "fs/fat/FATCandidates.h"
#include "fs/fat/FATDirEntry.h"
#include "fs/fat/FATDirectoryBuilder.h"
#include "fs/fat/FATDirectorySector.h"
#include "fs/fat/FATFileRecord.h"
#include "fs/fat/FATGeometry.h"
#include "fs/fat/FATSearchController.h"
#include "fs/fat/FATVolumeLabel.h"
#include "fs/fat/TwoFATTable.h"
#include "MemoryDev.h"
#include "storage/IStorageDev.h"

namespace {

// The input repeated to fill `sectors` sectors, for FAT copies of any type.
class TiledDev : public IStorageDev {
public:
  TiledDev(const uint8_t* data, size_t size, uint64_t sectors) : bytes_(sectors * 512) {
    for (size_t at = 0; at < bytes_.size(); at += size) {
      std::memcpy(bytes_.data() + at, data, size < bytes_.size() - at ? size : bytes_.size() - at);
    }
  }
  bool ReadSectors(void* buffer, uint64_t first, uint64_t count) override {
    if (first >= GetSectorCount() || count > GetSectorCount() - first) return false;
    std::memcpy(buffer, bytes_.data() + first * 512, count * 512);
    return true;
  }
  uint64_t GetSectorCount() override { return bytes_.size() / 512; }
  int GetDeviceType() override { return DEVICE_DISK; }

private:
  std::vector<uint8_t> bytes_;
};

// One table of each type, of a length the input chooses within (and just
// outside) the type's range, both copies wanted as the input says.
void ExerciseTables(const uint8_t* data, size_t size) {
  TiledDev dev(data, size, 600);
  const struct {
    int type;
    uint32_t base, span;
  } kinds[] = {{FS_FAT12, 0, 14}, {FS_FAT16, 10, 250}, {FS_FAT32, 255, 45}};
  for (size_t k = 0; k < 3; ++k) {
    const uint32_t length = kinds[k].base + data[(k + 1) % size] % kinds[k].span;
    auto tables = CreateFatTables(&dev, 0, kinds[k].type, length, data[0] & 1, data[0] & 2);
    for (uint32_t c = 0; c < 64; ++c) tables->GetNextCluster(c ^ data[c % size]);
    tables->GetNextCluster(0xFFFFFFFF);
  }
}

// A FAT volume whose layout the input's last 24 bytes give, kept small
// enough to build quickly.
std::unique_ptr<CFATSearchedPartitionInfo> DescribedVolume(const uint8_t* data, size_t size, uint64_t sectors) {
  uint8_t b[24] = {};
  std::memcpy(b, data + (size > 24 ? size - 24 : 0), size < 24 ? size : 24);
  auto v = std::make_unique<CFATSearchedPartitionInfo>();
  v->fileSystemType = b[0] % 3;
  v->sectorsPerCluster = static_cast<uint8_t>(1u << (b[1] % 8));
  v->bootSector = b[2] % 16;
  v->reservedSectors = static_cast<uint16_t>(1 + b[3] % 32);
  v->sectorsPerFat = 1u + (b[4] | (b[5] << 8)) % 300;
  v->rootDirectory = b[6] % 64;
  v->unitBaseSector = v->bootSector + v->reservedSectors + 2 * v->sectorsPerFat + (v->fileSystemType == FS_FAT32 ? 0 : v->rootDirectory);
  v->sectorCount = sectors > v->bootSector ? (b[7] | (b[8] << 8) | (uint64_t{b[9]} << 16)) % (sectors - v->bootSector + 1) : 0;
  v->evidenceFlags = (b[10] | (b[11] << 8)) & 0x3DF;
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  ScanOptions& options = GetScanOptions();
  options.checkEntryDates = data[0] & 1;
  options.checkEntryTimes = (data[0] >> 1) & 1;
  options.searchBootRecords = (data[0] >> 2) & 1;
  options.useFirstFat = (data[0] >> 3) & 1;
  options.useSecondFat = (data[0] >> 4) & 1;
  const uint64_t claimed = uint64_t{data[1]} << 12;
  data += 2;
  size -= 2;
  if (size == 0) return 0;

  qmtest::CMemoryDev dev(data, size, claimed);
  const uint64_t held = dev.HeldSectors();
  std::vector<uint8_t> sector(512);
  for (uint64_t s = 0; s < held; ++s) {
    dev.ReadSectors(sector.data(), s, 1);
    const ByteSpan bytes(sector.data(), sector.size());
    const CFATBootSector boot(bytes);
    FATGeometry geometry;
    if (boot.IsFat()) {
      ComputeFATGeometry(boot, s, dev.GetSectorCount(), &geometry);
      std::wstring label;
      ReadFatVolumeLabel(&dev, s, boot, &label);
    }
    IsFatTableStart(bytes);
    ClassifyDirectorySector(bytes);
  }
  // Entries at every 32-byte position of the input, and records from runs.
  const ByteSpan all(data, size);
  for (size_t offset = 0; offset + 32 <= size; offset += 32) {
    const CFATDirEntry entry(all.Slice(offset, 32));
    entry.IsValid(true);
    entry.IsValid(false);
    entry.FormatShortName(false);
    entry.FormatShortName(true);
    std::u16string part;
    entry.GetLongNamePart(&part);
    IsValidLongName(part);
    WideFromUtf16(part);
  }
  CreateFileRecordFromEntries(all);
  CreateFileRecordFromEntries(all.From(size / 2 / 32 * 32));
  ExerciseTables(data, size);

  CRawFileSet carved;
  for (uint64_t s = 0; s < held; s += 3) {
    auto record = std::make_unique<CRawFileInfo>();
    record->startSector = s;
    record->fileType = 32;
    carved.Insert(std::move(record));
  }
  SetIterator iterator(&carved);
  CFATSearchController engine;
  engine.SetRawFileSet(&iterator);
  engine.SetDevice(&dev);
  engine.SetBlockSectors(6144);
  engine.BeginSearch();
  ScanStatistics statistics;
  engine.SearchBlock(0, held, &statistics);
  engine.EndSearch();
  std::vector<CSearchedPartitionInfo*> found;
  engine.CollectPartitions(found);
  found.push_back(DescribedVolume(data, size, dev.GetSectorCount()).release());
  for (CSearchedPartitionInfo* p : found) {
    const auto* fat = static_cast<CFATSearchedPartitionInfo*>(p);
    CFATDirectoryBuilder builder(&dev, *fat, 0, engine.GetFolderEvidence(), &iterator, nullptr, nullptr, nullptr);
    delete builder.Build();
    delete p;
  }
  return 0;
}
