// Arbitrary sectors through the exFAT parsers, the scan engine over a small
// device and the tree builder, for what the engine found and for a volume
// the input describes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fs/FileNode.h"
#include "fs/RawFileInfo.h"
#include "fs/ScanOptions.h"
#include "fs/ScanStatistics.h"
#include "fs/exfat/ExFATCandidates.h"
#include "fs/exfat/ExFATDirectoryBuilder.h"
#include "fs/exfat/ExFATSearchController.h"
#include "fs/exfat/ExfatDirectorySector.h"
#include "fs/exfat/ExfatFileEntry.h"
#include "fs/exfat/ExfatTime.h"
#include "fs/exfat/ExfatUpcaseTable.h"
#include "fs/exfat/IdentifyExfat.h"
#include "storage/IStorageDev.h"

using namespace qm::exfat;

namespace {

// The input's sectors, then zero sectors up to a claimed size.
class FuzzDev : public IStorageDev {
public:
  // Rounds the input up to whole sectors and zero-pads the last one, so 1000 bytes become 2
  // sectors (1024 bytes held). A larger claimed count only raises the reported size: sectors past
  // HeldSectors hold no bytes and read as zeros.
  FuzzDev(const uint8_t* data, size_t size, uint64_t claimedSectors)
      : bytes_(data, data + size), sectors_((size + 511) / 512) {
    bytes_.resize(sectors_ * 512, 0);
    if (claimedSectors > sectors_) sectors_ = claimedSectors;
  }
  bool ReadSectors(void* buffer, uint64_t first, uint64_t count) override {
    // A read that starts at or past the reported end fails, and a count that runs past the end is
    // cut to what remains.
    if (first >= sectors_) return false;
    if (count > sectors_ - first) count = sectors_ - first;
    auto* out = static_cast<uint8_t*>(buffer);
    // The buffer is zeroed first, so any part beyond the held bytes comes back as zeros.
    std::memset(out, 0, count * 512);
    const uint64_t held = bytes_.size() / 512;
    if (first < held) {
      // Copies only the held part: with 2 held sectors, first 1 and count 4, one sector is copied
      // and three stay zero.
      const uint64_t n = count < held - first ? count : held - first;
      std::memcpy(out, bytes_.data() + first * 512, n * 512);
    }
    return true;
  }
  uint64_t GetSectorCount() override { return sectors_; }
  int GetDeviceType() override { return DEVICE_DISK; }
  uint64_t HeldSectors() const { return bytes_.size() / 512; }

private:
  std::vector<uint8_t> bytes_;
  uint64_t sectors_;
};

// An exFAT volume whose layout the input's last 16 bytes give.
std::unique_ptr<CExFATSearchedPartitionInfo> DescribedVolume(const uint8_t* data, size_t size, uint64_t sectors) {
  uint8_t b[16] = {};
  // Takes the input's last 16 bytes, or the whole of a shorter input placed at the front of a
  // zeroed array, so fields past a short input are zero.
  std::memcpy(b, data + (size > 16 ? size - 16 : 0), size < 16 ? size : 16);
  auto v = std::make_unique<CExFATSearchedPartitionInfo>();
  // Cluster sizes are powers of two from 1 to 256 sectors, and the modulos keep every position
  // small.
  v->sectorsPerCluster = 1u << (b[0] % 9);
  v->unitBaseSector = b[1] % 64;
  v->fatSector = b[2] % 32;
  v->fatSectors = b[3] % 16;
  // A 24-bit little-endian value taken modulo sectors + 16, so it can exceed the device by up to
  // 15 clusters.
  v->clusterCount = static_cast<uint32_t>((b[4] | (b[5] << 8) | (uint32_t{b[6]} << 16)) % (sectors + 16));
  v->rootCluster = b[7] % 16;
  v->evidenceFlags = b[8] & 0x1F;
  v->sectorCount = sectors;
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first byte's low bit sets the boot-record search, and the second byte times 1024 gives the
  // claimed sectors (3 gives 3072). Both bytes are dropped before parsing.
  GetScanOptions().searchBootRecords = data[0] & 1;
  const uint64_t claimed = uint64_t{data[1]} << 10;
  data += 2;
  size -= 2;
  if (size == 0) return 0;

  const ByteSpan all(data, size);
  // Each 32-byte step is tried as a set start, and timestamps are decoded only for the sets the
  // reader accepts.
  for (size_t offset = 0; offset + 32 <= size; offset += 32) {
    ExfatFileEntry entry;
    if (ReadExfatFileEntry(all, offset, &entry)) {
      FileTimeFromExfat(entry.created);
      FileTimeFromExfat(entry.modified);
      FileTimeFromExfat(entry.accessed);
    }
  }
  // From(offset) passes the tail, so the last sector can be short.
  for (size_t offset = 0; offset < size; offset += 512) ClassifyExfatDirectorySector(all.From(offset));
  ExfatUpcaseTable::FromVolume(all).NameHash(u"Name");
  std::vector<uint32_t> folders;
  std::vector<uint64_t> starts;
  // Makes at most 64 (folder cluster, start sector) pairs from the first 512 bytes.
  for (size_t i = 0; i + 8 <= size && i < 512; i += 8) {
    folders.push_back(all.Le32At(i));
    starts.push_back(all.Le32At(i + 4));
  }
  PlaceHeapFromFolders(folders, starts, 4);

  FuzzDev dev(data, size, claimed);
  uint64_t identified = 0;
  std::wstring label;
  IdentifyExfat(&dev, 0, &identified, &label);

  CRawFileSet carved;
  // Adds a carved record of type 32 at every fifth held sector.
  for (uint64_t s = 0; s < dev.HeldSectors(); s += 5) {
    auto record = std::make_unique<CRawFileInfo>();
    record->startSector = s;
    record->fileType = 32;
    carved.Insert(std::move(record));
  }
  SetIterator iterator(&carved);
  CExFATSearchController engine;
  engine.SetRawFileSet(&iterator);
  engine.SetDevice(&dev);
  engine.SetBlockSectors(6144);
  engine.BeginSearch();
  ScanStatistics statistics;
  // Two blocks, so that the carry across a block boundary is exercised.
  const uint64_t held = dev.HeldSectors();
  // With one held sector, the first block is empty and the second covers sector 0.
  engine.SearchBlock(0, held / 2, &statistics);
  engine.SearchBlock(held / 2, held - held / 2, &statistics);
  engine.EndSearch();
  std::vector<CSearchedPartitionInfo*> found;
  engine.CollectPartitions(found);
  // The described volume is always added, so the builder runs even when the engine finds nothing.
  found.push_back(DescribedVolume(data, size, dev.GetSectorCount()).release());
  for (CSearchedPartitionInfo* p : found) {
    const auto* exfat = static_cast<CExFATSearchedPartitionInfo*>(p);
    CExFATDirectoryBuilder builder(&dev, *exfat, 0, engine.GetDirectoryEvidence(), &iterator, nullptr, nullptr,
                                   nullptr);
    // The tree and the partition record are deleted on each pass, so the loop frees every found
    // pointer, the released volume included.
    delete builder.Build();
    delete p;
  }
  return 0;
}
