#include "fs/exfat/ExfatVolume.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "fs/exfat/ExfatBootChecksum.h"

namespace {

constexpr uint32_t kBadCluster = 0xFFFFFFF7u;
constexpr uint32_t kEndOfChain = 0xFFFFFFFFu;
// No exFAT directory may exceed 256 MiB; it also bounds the walk of a
// damaged root-directory chain.
constexpr uint64_t kMaxDirectoryBytes = 256ull * 1024 * 1024;
constexpr uint64_t kMaxUpcaseBytes = 131070;

enum EntryType : uint8_t {
  ENTRY_BITMAP = 0x81,
  ENTRY_UPCASE = 0x82,
  ENTRY_LABEL = 0x83,
  ENTRY_FILE = 0x85,
  ENTRY_STREAM = 0xC0,
  ENTRY_NAME = 0xC1,
};
constexpr uint8_t kInUse = 0x80;

bool EndsChain(uint32_t cluster) { return cluster == kBadCluster || cluster == kEndOfChain; }

}  // namespace

std::unique_ptr<ExfatVolume> ExfatVolume::Open(IStorageDev* device, uint64_t sector) {
  if (!device) return nullptr;
  std::unique_ptr<ExfatVolume> volume(new ExfatVolume(device, sector));
  if (!volume->ReadBootRegion()) return nullptr;
  if (!volume->FollowRootChain()) return nullptr;
  if (!volume->WalkRootDirectory()) return nullptr;
  return volume;
}

uint64_t ExfatVolume::SizeInSectors() const {
  const uint64_t factor = bytesPerSector_ / 512;
  if (factor == 0 || volumeLength_ > UINT64_MAX / factor) return 0;
  return volumeLength_ * factor;
}

bool ExfatVolume::ReadBootRegion() {
  if (!device_.ReadSectors(boot_.data(), 0, 1)) return false;
  ByteSpan boot(boot_.data(), boot_.size());
  if (!boot.Equals(3, "EXFAT   ", 8)) return false;
  if (boot.U8At(105) != 1 || boot.U8At(104) != 0) return false;
  if (boot.U8At(110) != 1) return false;
  const uint8_t sectorShift = boot.U8At(108);
  const uint8_t clusterShift = boot.U8At(109);
  if (sectorShift + clusterShift >= 26) return false;
  // Sectors of 512 to 4,096 bytes are all the format allows; anything else
  // would make the checksum run over a handful of bytes.
  if (sectorShift < 9 || sectorShift > 12) return false;
  bytesPerSector_ = 1u << sectorShift;
  clusterSize_ = uint64_t{1} << (sectorShift + clusterShift);
  volumeLength_ = boot.Le64At(72);
  fatOffset_ = boot.Le32At(80);
  heapOffset_ = boot.Le32At(88);
  clusterCount_ = boot.Le32At(92);
  rootCluster_ = boot.Le32At(96);

  std::vector<uint8_t> region;
  if (!ReadRange(0, uint64_t{bytesPerSector_} * 12, &region)) return false;
  ByteSpan regionSpan(region.data(), region.size());
  const uint32_t sum = ExfatBootChecksum(regionSpan, bytesPerSector_);
  const size_t checksumSector = size_t{bytesPerSector_} * 11;
  for (size_t i = 0; i < bytesPerSector_; i += 4) {
    if (regionSpan.Le32At(checksumSector + i) != sum) return false;
  }
  return true;
}

bool ExfatVolume::ReadRange(uint64_t offset, uint64_t length, std::vector<uint8_t>* out) {
  if (offset % 512 != 0) return false;
  const uint64_t sectors = (length + 511) / 512;
  if (sectors > SIZE_MAX / 512) return false;
  out->assign(sectors * 512, 0);
  if (sectors > 0 && !device_.ReadSectors(out->data(), offset / 512, sectors)) return false;
  out->resize(length);
  return true;
}

bool ExfatVolume::ClusterOffset(uint32_t cluster, uint64_t* offset) const {
  if (cluster < 2 || cluster - 2 >= clusterCount_) return false;
  *offset = uint64_t{heapOffset_} * bytesPerSector_ + uint64_t{cluster - 2} * clusterSize_;
  return true;
}

bool ExfatVolume::NextCluster(uint32_t cluster, uint32_t* next) {
  const uint64_t byte = uint64_t{fatOffset_} * bytesPerSector_ + uint64_t{cluster} * 4;
  const uint64_t sector = byte / 512;
  if (sector != fatSectorCached_) {
    if (!device_.ReadSectors(fatSector_.data(), sector, 1)) return false;
    fatSectorCached_ = sector;
  }
  *next = ByteSpan(fatSector_.data(), fatSector_.size()).Le32At(byte % 512);
  return true;
}

bool ExfatVolume::FollowRootChain() {
  const uint64_t maxClusters = std::min<uint64_t>(clusterCount_, kMaxDirectoryBytes / clusterSize_ + 1);
  std::unordered_set<uint32_t> seen;
  uint32_t cluster = rootCluster_;
  while (!EndsChain(cluster) && cluster >= 2 && cluster - 2 < clusterCount_ && rootChain_.size() < maxClusters) {
    if (!seen.insert(cluster).second) break;
    rootChain_.push_back(cluster);
    uint32_t next = 0;
    if (!NextCluster(cluster, &next)) return false;
    cluster = next;
  }
  rootDirectorySize_ = rootChain_.size() * clusterSize_;
  return true;
}

bool ExfatVolume::ReadClusterData(uint32_t firstCluster, uint64_t length, std::vector<uint8_t>* out) {
  uint64_t offset = 0;
  if (!ClusterOffset(firstCluster, &offset)) return false;
  return ReadRange(offset, length, out);
}

bool ExfatVolume::WalkRootDirectory() {
  std::vector<uint8_t> cluster;
  for (uint32_t number : rootChain_) {
    uint64_t offset = 0;
    if (!ClusterOffset(number, &offset) || !ReadRange(offset, clusterSize_, &cluster)) return false;
    ByteSpan data(cluster.data(), cluster.size());
    for (size_t at = 0; at + 32 <= data.size(); at += 32) {
      if (!TakeEntry(data.Slice(at, 32))) return false;
    }
  }
  return haveUpcase_ && bitmapCluster_ != 0;
}

bool ExfatVolume::TakeEntry(ByteSpan entry) {
  const uint8_t type = entry.U8At(0);
  switch (type) {
    case ENTRY_BITMAP: {
      const uint32_t first = entry.Le32At(20);
      const uint64_t length = entry.Le64At(24);
      if (EndsChain(first)) return false;
      const uint32_t needed = static_cast<uint32_t>((uint64_t{clusterCount_} + 5) / 8);
      if ((length >> 32) == 0 && static_cast<uint32_t>(length) < needed) return false;
      // The map holds one bit per cluster; a longer length field is not read.
      const uint64_t bytes = std::min<uint64_t>(length, (uint64_t{clusterCount_} + 7) / 8);
      if (!ReadClusterData(first, bytes, &bitmap_)) return false;
      bitmapCluster_ = first;
      return true;
    }
    case ENTRY_UPCASE: {
      if (haveUpcase_) return true;
      const uint32_t first = entry.Le32At(20);
      const uint64_t length = entry.Le64At(24);
      if (EndsChain(first)) return false;
      if (length == 0 || length > kMaxUpcaseBytes || length % 2 != 0) return false;
      if (!ReadClusterData(first, length, &upcase_)) return false;
      haveUpcase_ = true;
      return true;
    }
    case ENTRY_LABEL: {
      const uint8_t count = entry.U8At(1);
      if (count > 15) return false;
      std::wstring label;
      for (size_t i = 0; i < count; ++i) {
        uint32_t unit = entry.Le16At(2 + 2 * i);
        if (unit == 0) break;
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < count) {
          const uint32_t low = entry.Le16At(2 + 2 * (i + 1));
          if (low >= 0xDC00 && low < 0xE000) {
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            ++i;
          }
        }
        label.push_back(static_cast<wchar_t>(unit));
      }
      label_ = label;
      return true;
    }
    default:
      break;
  }
  const uint8_t kind = type | kInUse;
  if (kind == ENTRY_FILE) {
    ExfatEntrySet set;
    set.deleted = (type & kInUse) == 0;
    entrySets_.push_back(std::move(set));
  }
  if ((kind == ENTRY_FILE || kind == ENTRY_STREAM || kind == ENTRY_NAME) && !entrySets_.empty()) {
    std::array<uint8_t, 32> raw{};
    std::memcpy(raw.data(), entry.data(), raw.size());
    entrySets_.back().entries.push_back(raw);
  }
  return true;
}
