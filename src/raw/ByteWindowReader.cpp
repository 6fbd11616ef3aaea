#include "raw/ByteWindowReader.h"

#include <algorithm>
#include <cstring>

#include "storage/IStorageDev.h"
#include "storage/RingView.h"

ByteWindowReader::ByteWindowReader(IStorageDev* device, uint64_t startSector) : device_(device), start_(startSector) {}

bool ByteWindowReader::Load(uint64_t window) {
  if (window == window_ && !ViewEnded()) return valid_ > 0;
  window_ = window;
  valid_ = 0;
  ringReleases_ = nullptr;
  if (window > (~0ull - start_) / kWindowSectors) return false;
  uint64_t first = start_ + window * kWindowSectors;
  uint64_t total = device_->GetSectorCount();
  if (first >= total) return false;
  // The window and the sector after it, as far as the device goes; the
  // buffer grows to what was needed so far (a small file near the device's
  // end, or a walk that fails in the header, never needs the whole window).
  uint64_t available = std::min<uint64_t>(kWindowSectors + 1, total - first);
  if (const ByteSpan view = qm::RingView(device_, first, available); !view.empty()) {
    ringReleases_ = qm::RingReleases(device_);
    viewReleases_ = ringReleases_->load(std::memory_order_relaxed);
    data_ = view.data();
    valid_ = view.size();
    return true;
  }
  if (capacity_ < available * kSectorSize) {
    buffer_.reset(new uint8_t[available * kSectorSize]);
    capacity_ = available * kSectorSize;
  }
  data_ = buffer_.get();
  if (device_->ReadSectors(buffer_.get(), first, available)) {
    valid_ = available * kSectorSize;
    return true;
  }
  // The window alone, without the sector after it.
  uint64_t rest = std::min<uint64_t>(total - first, kWindowSectors);
  if (rest < available && device_->ReadSectors(buffer_.get(), first, rest)) {
    valid_ = rest * kSectorSize;
    return true;
  }
  return false;
}

const uint8_t* ByteWindowReader::ByteAt(uint64_t offset, uint64_t needed) {
  uint64_t window = offset / kWindowBytes;
  if (!Load(window)) return nullptr;
  uint64_t inWindow = offset - window * kWindowBytes;
  if (inWindow >= valid_) return nullptr;
  if (needed > 0 && valid_ - inWindow < needed) return nullptr;
  return data_ + inWindow;
}

ByteSpan ByteWindowReader::SpanAt(uint64_t offset) {
  const uint8_t* p = ByteAt(offset);
  if (!p) return {};
  uint64_t inWindow = offset - window_ * kWindowBytes;
  return ByteSpan(p, valid_ - inWindow);
}

int64_t ByteWindowReader::Find(const void* pattern, size_t length, uint64_t from, uint64_t limit) {
  if (length == 0 || length > kSectorSize) return -1;
  const auto* pat = static_cast<const uint8_t*>(pattern);
  uint64_t pos = from;
  while (pos < limit) {
    // Within a window plus its extra sector, a match starting before the
    // window's end is whole in the buffer.
    ByteSpan span = SpanAt(pos);
    if (span.empty()) return -1;
    uint64_t windowEnd = (pos / kWindowBytes + 1) * kWindowBytes;
    uint64_t starts = std::min({limit, windowEnd}) - pos;  // candidate starts here
    uint64_t searchable = std::min<uint64_t>(span.size(), starts + length - 1);
    const uint8_t* base = span.data();
    const uint8_t* end = base + searchable;
    const uint8_t* hit = base;
    while (true) {
      if (static_cast<uint64_t>(end - hit) < length) break;
      hit = static_cast<const uint8_t*>(std::memchr(hit, pat[0], static_cast<size_t>(end - hit) - length + 1));
      if (!hit) break;
      if (std::memcmp(hit, pat, length) == 0) {
        uint64_t at = pos + static_cast<uint64_t>(hit - base);
        return at < limit ? static_cast<int64_t>(at) : -1;
      }
      ++hit;
    }
    if (span.size() < windowEnd - pos) return -1;  // the device ended inside this window
    pos = windowEnd;
  }
  return -1;
}

bool ByteWindowReader::U8(uint64_t offset, uint8_t* out) {
  const uint8_t* p = ByteAt(offset, 1);
  if (!p) return false;
  *out = *p;
  return true;
}

#define QM_WINDOW_READ(Name, Type)                          \
  bool ByteWindowReader::Name(uint64_t offset, Type* out) { \
    const uint8_t* p = ByteAt(offset, sizeof(Type));        \
    if (!p) return false;                                   \
    return ByteSpan(p, sizeof(Type)).Name(0, out);          \
  }

QM_WINDOW_READ(Le16, uint16_t)
QM_WINDOW_READ(Le32, uint32_t)
QM_WINDOW_READ(Le64, uint64_t)
QM_WINDOW_READ(Be16, uint16_t)
QM_WINDOW_READ(Be32, uint32_t)
QM_WINDOW_READ(Be64, uint64_t)
