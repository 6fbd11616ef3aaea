/*
 * Serves a file's bytes to the content checks, from memory or from device extents.
 * CExtentContentSource maps an offset to its extent through prefix offsets and caches one block at
 * a time, so a Read can span blocks and extents. CContentStream adds sequential byte reads over
 * any source.
 */
#include "raw/check/ContentSource.h"

#include <algorithm>
#include <cstring>

#include "storage/IStorageDev.h"

namespace qm::raw {

bool CMemoryContentSource::Read(uint64_t offset, uint8_t* out, size_t n) {
  // offset is tested first so that size_ - offset cannot wrap.
  if (offset > size_ || n > size_ - offset) return false;
  std::memcpy(out, data_ + offset, n);
  return true;
}

CExtentContentSource::CExtentContentSource(IStorageDev* device, std::vector<SectorExtent> extents, uint64_t size,
                                           uint64_t blockBytes)
    : device_(device),
      extents_(std::move(extents)),
      blockBytes_(std::max<uint64_t>(kSectorSize, blockBytes / kSectorSize * kSectorSize)),
      cache_(blockBytes_ + kSectorSize) {
  uint64_t at = 0;
  for (const SectorExtent& e : extents_) {
    extentOffsets_.push_back(at);
    at += e.sectors * kSectorSize;
  }
  size_ = std::min(size, at);
}

bool CExtentContentSource::Load(uint64_t block) {
  if (block == cachedBlock_) return true;
  // Marked empty first, so a failed read leaves no block looking cached.
  cachedBlock_ = ~0ull;
  const uint64_t from = block * blockBytes_;
  const uint64_t bytes = std::min(blockBytes_, size_ - from);
  // The extent holding `from`, then on through the following ones.
  size_t e = static_cast<size_t>(std::upper_bound(extentOffsets_.begin(), extentOffsets_.end(), from) -
                                 extentOffsets_.begin()) - 1;
  uint64_t done = 0;
  while (done < bytes && e < extents_.size()) {
    const uint64_t inExtent = from + done - extentOffsets_[e];
    const uint64_t extentBytes = extents_[e].sectors * kSectorSize;
    if (inExtent >= extentBytes) {
      ++e;
      continue;
    }
    // Whole sectors straight into the cache (one sector longer than a
    // block, for the file's last partial sector).
    const uint64_t take = std::min(bytes - done, extentBytes - inExtent);
    // Only the file's end can be a partial sector: a 1000-byte file reads 2 sectors, 1024 bytes,
    // into the cache's extra sector.
    const uint64_t sectors = (take + kSectorSize - 1) / kSectorSize;
    if (!device_->ReadSectors(cache_.data() + done, extents_[e].firstSector + inExtent / kSectorSize, sectors))
      return false;
    done += take;
  }
  if (done < bytes) return false;
  cachedBlock_ = block;
  cachedBytes_ = bytes;
  return true;
}

bool CExtentContentSource::Read(uint64_t offset, uint8_t* out, size_t n) {
  if (offset > size_ || n > size_ - offset) return false;
  while (n > 0) {
    const uint64_t block = offset / blockBytes_;
    if (!Load(block)) return false;
    // A read across blocks copies in parts: with blockBytes 65536, offset 65530 and n 10, it takes
    // 6 bytes from block 0 and 4 from block 1.
    const uint64_t in = offset - block * blockBytes_;
    const size_t take = static_cast<size_t>(std::min<uint64_t>(n, cachedBytes_ - in));
    std::memcpy(out, cache_.data() + in, take);
    out += take;
    offset += take;
    n -= take;
  }
  return true;
}

bool CContentStream::Fill() {
  if (bufferEnd_ != position_) bufferEnd_ = position_;
  const uint64_t left = source_->Size() > position_ ? source_->Size() - position_ : 0;
  const size_t take = static_cast<size_t>(std::min<uint64_t>(left, fillBytes_));
  // Each next read is twice the last, up to the buffer size: 4096, then 8192 and on after a
  // rebind.
  fillBytes_ = std::min(sizeof buffer_, fillBytes_ * 2);
  if (take == 0 || !source_->Read(position_, buffer_, take)) return false;
  at_ = 0;
  end_ = take;
  bufferEnd_ = position_ + take;
  return true;
}

void CContentStream::SkipTo(uint64_t offset) {
  if (offset <= position_) return;
  // Within the buffer only the cursor moves; past it the buffer is dropped, so the next byte is
  // read from offset.
  if (offset < bufferEnd_) {
    at_ += static_cast<size_t>(offset - position_);
  } else {
    at_ = end_ = 0;
  }
  position_ = offset;
}

}  // namespace qm::raw
