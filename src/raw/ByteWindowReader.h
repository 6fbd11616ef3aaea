// An analyser's view of a carved file: bytes at file offsets, read from the
// device in windows of 512 KiB (plus one sector, so that up to 512 bytes past
// a window's end are contiguous). Each reader owns its window, so two scans
// or a preview never share one. During the sweep a window the scan's ring
// holds whole is looked at where it lies, until the scan releases a block
// of the ring; the window is then fetched again.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "storage/ByteSpan.h"

class IStorageDev;

class ByteWindowReader {
public:
  static constexpr uint64_t kWindowBytes = 524288;
  static constexpr uint64_t kWindowSectors = 1024;

  ByteWindowReader(IStorageDev* device, uint64_t startSector);

  // Pointer to the byte at the file offset, or null when it cannot be read;
  // with needed > 0 also null when fewer than needed bytes follow it in the
  // window.
  const uint8_t* ByteAt(uint64_t offset, uint64_t needed = 0);

  // The contiguous bytes from offset to the end of its window (at least one
  // byte), or an empty span when the offset cannot be read. Searches walk
  // windows with this instead of calling ByteAt per byte.
  ByteSpan SpanAt(uint64_t offset);

  // Offset of the first occurrence of pattern at or after from and before
  // limit (pattern start), or -1 when none is found or a read fails first.
  int64_t Find(const void* pattern, size_t length, uint64_t from, uint64_t limit);

  // Checked multi-byte reads at file offsets; false when unreadable.
  bool Le16(uint64_t offset, uint16_t* out);
  bool Le32(uint64_t offset, uint32_t* out);
  bool Le64(uint64_t offset, uint64_t* out);
  bool Be16(uint64_t offset, uint16_t* out);
  bool Be32(uint64_t offset, uint32_t* out);
  bool Be64(uint64_t offset, uint64_t* out);
  bool U8(uint64_t offset, uint8_t* out);

  IStorageDev* Device() const { return device_; }
  uint64_t StartSector() const { return start_; }

private:
  bool Load(uint64_t window);
  // True while the loaded window is a view of the ring that the scan has
  // since given blocks back from.
  bool ViewEnded() const {
    return ringReleases_ && ringReleases_->load(std::memory_order_relaxed) != viewReleases_;
  }

  IStorageDev* device_;
  uint64_t start_;
  // The loaded window: in buffer_, or where the scan's ring holds it.
  const uint8_t* data_ = nullptr;
  // For a view of the ring: the ring's count of released blocks, and its
  // value when the view was taken.
  const std::atomic<uint64_t>* ringReleases_ = nullptr;
  uint64_t viewReleases_ = 0;
  std::unique_ptr<uint8_t[]> buffer_;
  uint64_t capacity_ = 0;    // bytes allocated
  uint64_t window_ = ~0ull;  // loaded window index
  uint64_t valid_ = 0;       // bytes read into the buffer
};
