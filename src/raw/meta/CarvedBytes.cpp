/*
 * Serves byte ranges of one carved file, either from the device in whole sectors or from memory.
 * The head and tail are cached, and any other read spends a per-file budget. Read tries the head
 * cache, then the tail, and only then makes a counted extra read into a buffer that the next such
 * read replaces.
 */
#include "raw/meta/CarvedBytes.h"

#include <algorithm>

#include "storage/IStorageDev.h"

namespace qm::raw {

namespace {
constexpr uint64_t kSector = 512;
}

CarvedBytes::CarvedBytes(IStorageDev* device, uint64_t startSector, uint64_t size)
    : device_(device), startSector_(startSector), size_(size) {}

CarvedBytes::CarvedBytes(ByteSpan bytes) : size_(bytes.size()), memory_(bytes) {}

bool CarvedBytes::Load(uint64_t offset, uint64_t length, std::vector<uint8_t>* out) {
  out->clear();
  // Rejects empty ranges and ranges outside the file. Writing the test as length > size_ - offset
  // keeps offset + length from overflowing.
  if (offset > size_ || length > size_ - offset || length == 0) return false;
  if (!device_) {
    out->assign(memory_.data() + offset, memory_.data() + offset + length);
    return true;
  }
  const uint64_t first = offset / kSector;
  // The range is rounded out to whole sectors. For example, offset 700 with length 100 reads
  // sector 1 only and then skips 188 bytes.
  const uint64_t last = (offset + length + kSector - 1) / kSector;
  if (startSector_ > UINT64_MAX - last) return false;
  std::vector<uint8_t> sectors((last - first) * kSector);
  if (!device_->ReadSectors(sectors.data(), startSector_ + first, last - first)) return false;
  const uint64_t skip = offset - first * kSector;
  out->assign(sectors.begin() + skip, sectors.begin() + skip + length);
  return true;
}

ByteSpan CarvedBytes::First(uint64_t length) {
  length = std::min({length, size_, kEndBytes});
  // After a failed load the head is not retried, so a failing read is not repeated on every call.
  if (head_.size() < length && !headFailed_) headFailed_ = !Load(0, length, &head_);
  return ByteSpan(head_.data(), std::min<uint64_t>(head_.size(), length));
}

ByteSpan CarvedBytes::Tail(uint64_t* offset) {
  const uint64_t length = std::min(size_, kEndBytes);
  *offset = size_ - length;
  // A file of at most 64 KiB starts its tail at 0, so the head cache serves it.
  if (*offset == 0) return Head();
  if (!tailRead_) {
    tailRead_ = true;
    Load(*offset, length, &tail_);
  }
  return ByteSpan(tail_.data(), tail_.size());
}

ByteSpan CarvedBytes::Read(uint64_t offset, uint64_t length) {
  if (offset > size_ || length > size_ - offset) return ByteSpan();
  if (offset + length <= head_.size()) return ByteSpan(head_.data(), head_.size()).Slice(offset, length);
  uint64_t tailOffset = 0;
  const ByteSpan tail = Tail(&tailOffset);
  if (offset >= tailOffset && !tail.empty()) return tail.Slice(offset - tailOffset, length);
  // Only reads outside both caches count against kMaxReads and kMaxReadBytes.
  if (reads_ >= kMaxReads || length > kMaxReadBytes - readBytes_) return ByteSpan();
  ++reads_;
  readBytes_ += length;
  if (!Load(offset, length, &extra_)) return ByteSpan();
  return ByteSpan(extra_.data(), extra_.size());
}

}  // namespace qm::raw
