/*
 * Recognises the first sector of a FAT and holds one loaded copy of a FAT12, FAT16 or FAT32 table.
 * Load reads the whole copy once, and only within the size limits of its type. RawEntry decodes
 * entries for the type, GetNextCluster maps the end marks, and IsValid checks the start signature
 * and, for FAT16 and FAT32, the chains.
 */
#include "fs/fat/FATTable.h"

#include <vector>

#include "storage/IStorageDev.h"

namespace {

// Bytes 1 and 2 are 0xFF and the media byte's high nibble is set; the fourth byte is ignored.
bool IsFat12Start(uint32_t w0) { return (w0 & 0x00FFFFF0u) == 0x00FFFFF0u; }
bool IsFat16Start(uint32_t w0) { return w0 == 0xFFFFFFF8u; }
bool IsFat32Start(uint32_t w0, uint32_t w1) {
  // The shift drops the reserved top nibble of entry 0, and entry 1 is masked the same way.
  return static_cast<uint32_t>(w0 << 4) == 0xFFFFFF80u && (w1 & 0x0FFFFFF8u) == 0x0FFFFFF8u;
}

}  // namespace

bool IsFatTableStart(ByteSpan sector) {
  uint32_t w0 = 0, w1 = 0;
  if (!sector.Le32(0, &w0) || !sector.Le32(4, &w1)) return false;
  return IsFat32Start(w0, w1) || IsFat16Start(w0) || IsFat12Start(w0);
}

CFATTable::CFATTable(IStorageDev* device, uint64_t startSector, uint32_t lengthSectors, uint32_t minLength,
                     uint32_t maxLength, uint32_t entryCount)
    : device_(device),
      start_(startSector),
      length_(lengthSectors),
      minLength_(minLength),
      maxLength_(maxLength),
      entryCount_(entryCount) {}

bool CFATTable::Load() {
  buffer_.reset();
  if (!device_ || length_ < minLength_ || length_ > maxLength_) return false;
  auto buffer = std::make_unique<uint8_t[]>(size_t{length_} * 512);
  if (!device_->ReadSectors(buffer.get(), start_, length_)) return false;
  buffer_ = std::move(buffer);
  return true;
}

bool CFATTable::ChainsAreSound(uint32_t badValue) const {
  const uint32_t n = entryCount_;
  for (uint32_t i = 2; i < n; ++i) {
    const uint32_t v = RawEntry(i);
    // Rejects entries that point past the table but are not end marks, entries equal to 1, and
    // clusters that link to themselves.
    if ((v >= n && v < badValue) || v == 1 || v == i) return false;
  }
  // Cross-links: each cluster may have one predecessor. A link already
  // followed by an earlier walk ends the walk (the rest of that chain was
  // checked then); one followed earlier in the same walk is a loop. The top
  // bit marks links of the current walk, so every link is followed about
  // once even when chains are stored back to front.
  constexpr uint32_t kThisWalk = 0x80000000u;
  // 0 means no predecessor; no walk starts below cluster 2, so 0 is never a real predecessor.
  std::vector<uint32_t> predecessor(n, 0);
  const auto next = [&](uint32_t cluster, uint32_t* out) {
    const uint32_t v = RawEntry(cluster);
    if (v < 2 || v >= badValue || v >= n) return false;
    *out = v;
    return true;
  };
  for (uint32_t i = 2; i < n; ++i) {
    // Clusters that already have a predecessor were reached by an earlier walk. Example: with 2→3
    // and 3 ending, the walk from 2 sets predecessor[3], and 3 is skipped.
    if (predecessor[i] != 0) continue;
    uint32_t current = i;
    uint64_t steps = 0;
    uint32_t v = 0;
    while (next(current, &v)) {
      const uint32_t p = predecessor[v];
      if (p == (current | kThisWalk)) return false;
      if (p == current) break;
      // Another cluster already links here: a cross-link. Example: 2→4 and 3→4 fails when the walk
      // from 3 reaches 4.
      if (p != 0) return false;
      predecessor[v] = current | kThisWalk;
      current = v;
      // Bounds a walk by the number of data clusters.
      if (++steps >= uint64_t{n} - 2) return false;
    }
    current = i;
    // Clears this walk's marks, so later walks treat these links as earlier ones.
    while (next(current, &v) && predecessor[v] == (current | kThisWalk)) {
      predecessor[v] = current;
      current = v;
    }
  }
  return true;
}

CFAT12Table::CFAT12Table(IStorageDev* device, uint64_t startSector, uint32_t lengthSectors)
    : CFATTable(device, startSector, lengthSectors, 1, 12, static_cast<uint32_t>(uint64_t{lengthSectors} * 1024 / 3)) {}

uint32_t CFAT12Table::RawEntry(uint32_t i) const {
  if (!IsLoaded() || i >= GetEntryCount()) return 0;
  uint16_t word = 0;
  if (!Bytes().Le16(size_t{i} * 3 / 2, &word)) return 0;
  // Entry i starts at byte i*3/2: even entries take the low 12 bits of the word, odd ones the high
  // 12. Example: entry 3 is bytes 4–5 shifted right by 4.
  return (i & 1) ? word >> 4 : word & 0x0FFF;
}

uint32_t CFAT12Table::GetNextCluster(uint32_t cluster) const {
  const uint32_t v = RawEntry(cluster);
  if (v == 0xFFF) return kFatLastCluster;
  if (v >= 0xFF8) return kFatChainEnd;
  return v;
}

bool CFAT12Table::IsValid() const { return IsLoaded() && IsFat12Start(Bytes().Le32At(0)); }

CFAT16Table::CFAT16Table(IStorageDev* device, uint64_t startSector, uint32_t lengthSectors)
    : CFATTable(device, startSector, lengthSectors, 12, 256, lengthSectors <= 256 ? lengthSectors * 256 : 0) {}

uint32_t CFAT16Table::RawEntry(uint32_t i) const {
  if (!IsLoaded() || i >= GetEntryCount()) return 0;
  return Bytes().Le16At(size_t{i} * 2);
}

uint32_t CFAT16Table::GetNextCluster(uint32_t cluster) const {
  const uint32_t v = RawEntry(cluster);
  if (v == 0xFFFF) return kFatLastCluster;
  if (v >= 0xFFF8) return kFatChainEnd;
  return v;
}

bool CFAT16Table::IsValid() const {
  return IsLoaded() && IsFat16Start(Bytes().Le32At(0)) && ChainsAreSound(0xFFF7);
}

CFAT32Table::CFAT32Table(IStorageDev* device, uint64_t startSector, uint32_t lengthSectors)
    : CFATTable(device, startSector, lengthSectors, 256, 128000, lengthSectors <= 128000 ? lengthSectors * 128 : 0) {}

uint32_t CFAT32Table::RawEntry(uint32_t i) const {
  if (!IsLoaded() || i >= GetEntryCount()) return 0;
  return Bytes().Le32At(size_t{i} * 4);
}

// FAT32 values are returned unmapped; its end marks are already at or above kFatChainEnd.
uint32_t CFAT32Table::GetNextCluster(uint32_t cluster) const { return RawEntry(cluster); }

bool CFAT32Table::IsValid() const {
  return IsLoaded() && IsFat32Start(Bytes().Le32At(0), Bytes().Le32At(4)) && ChainsAreSound(0x0FFFFFF7);
}
