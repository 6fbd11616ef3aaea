/*
 * Opens an exFAT volume in steps that must run in order: the boot region gives the geometry and
 * the FAT reader, the root-directory chain is followed through that FAT, and each 32-byte root
 * entry is taken as a bitmap, an up-case table, a label or part of an entry set. A failed step
 * makes Open return null. Byte offsets become whole 512-byte device reads.
 */
#include "fs/exfat/ExfatVolume.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "fs/exfat/ExfatBootRegion.h"

namespace {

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
// Entries with this bit clear are not in use; TakeEntry sets it before matching, so deleted file,
// stream and name entries still count.
constexpr uint8_t kInUse = 0x80;

bool EndsChain(uint32_t cluster) { return qm::exfat::EndsExfatChain(cluster); }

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
  // For example, 4096-byte sectors give a factor of 8, so a length of 1000 becomes 8000; a sector
  // size under 512 gives 0.
  if (factor == 0 || volumeLength_ > UINT64_MAX / factor) return 0;
  return volumeLength_ * factor;
}

bool ExfatVolume::ReadBootRegion() {
  if (!device_.ReadSectors(boot_.data(), 0, 1)) return false;
  qm::exfat::ExfatBootRegion boot;
  if (!qm::exfat::ParseExfatBootSector(ByteSpan(boot_.data(), boot_.size()), &boot)) return false;
  bytesPerSector_ = boot.bytesPerSector;
  clusterSize_ = boot.clusterBytes;
  volumeLength_ = boot.volumeLength;
  fatOffset_ = boot.fatOffset;
  heapOffset_ = boot.heapOffset;
  clusterCount_ = boot.clusterCount;
  rootCluster_ = boot.rootCluster;
  if (!qm::exfat::CheckExfatBootRegion(&device_, 0, boot)) return false;
  // The table holds an entry for every cluster and the two before them.
  const uint64_t fatSectors = ((uint64_t{clusterCount_} + 2) * 4 + 511) / 512;
  fat_ = std::make_unique<qm::exfat::ExfatFatTable>(&device_, uint64_t{fatOffset_} * boot.SectorScale(), fatSectors);
  return true;
}

bool ExfatVolume::ReadRange(uint64_t offset, uint64_t length, std::vector<uint8_t>* out) {
  // Reads whole 512-byte device sectors into a zeroed buffer, then trims: a length of 1000 reads 2
  // sectors and keeps 1000 bytes, and a length of 0 reads nothing.
  if (offset % 512 != 0) return false;
  const uint64_t sectors = (length + 511) / 512;
  if (sectors > SIZE_MAX / 512) return false;
  out->assign(sectors * 512, 0);
  if (sectors > 0 && !device_.ReadSectors(out->data(), offset / 512, sectors)) return false;
  out->resize(length);
  return true;
}

bool ExfatVolume::ClusterOffset(uint32_t cluster, uint64_t* offset) const {
  // Clusters are numbered from 2. With a heap offset of 2048, 512-byte sectors and 4096-byte
  // clusters, cluster 5 lies at 1,048,576 + 12,288 = 1,060,864.
  if (cluster < 2 || cluster - 2 >= clusterCount_) return false;
  *offset = uint64_t{heapOffset_} * bytesPerSector_ + uint64_t{cluster - 2} * clusterSize_;
  return true;
}

bool ExfatVolume::NextCluster(uint32_t cluster, uint32_t* next) { return fat_->Next(cluster, next); }

bool ExfatVolume::FollowRootChain() {
  // At 4096-byte clusters the walk stops after 65,537 clusters, or at the cluster count if that is
  // lower.
  const uint64_t maxClusters = std::min<uint64_t>(clusterCount_, kMaxDirectoryBytes / clusterSize_ + 1);
  std::unordered_set<uint32_t> seen;
  uint32_t cluster = rootCluster_;
  while (!EndsChain(cluster) && cluster >= 2 && cluster - 2 < clusterCount_ && rootChain_.size() < maxClusters) {
    // A cluster seen twice ends the walk instead of looping; only a failed FAT read fails the
    // step.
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
  // bitmapCluster_ is only set after a successful read of a cluster numbered 2 or above, so 0 here
  // means no bitmap was taken.
  return haveUpcase_ && bitmapCluster_ != 0;
}

bool ExfatVolume::TakeEntry(ByteSpan entry) {
  const uint8_t type = entry.U8At(0);
  switch (type) {
    case ENTRY_BITMAP: {
      const uint32_t first = entry.Le32At(20);
      const uint64_t length = entry.Le64At(24);
      if (EndsChain(first)) return false;
      // For 1000 clusters, needed is 125 bytes and 125 are read; a length of 2^32 or more skips
      // the size test.
      const uint32_t needed = static_cast<uint32_t>((uint64_t{clusterCount_} + 5) / 8);
      if ((length >> 32) == 0 && static_cast<uint32_t>(length) < needed) return false;
      // The map holds one bit per cluster; a longer length field is not read.
      const uint64_t bytes = std::min<uint64_t>(length, (uint64_t{clusterCount_} + 7) / 8);
      if (!ReadClusterData(first, bytes, &bitmap_)) return false;
      bitmapCluster_ = first;
      return true;
    }
    case ENTRY_UPCASE: {
      // Only the first up-case entry is read; later ones are passed over.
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
        // A high surrogate followed by a low one is joined into one code point; an unpaired one is
        // kept as it is.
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
  // A deleted file entry starts a set marked deleted; stream and name entries join the latest set
  // whether in use or not, and any that come before the first file entry are dropped.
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
