// The bytes of one carved file as the metadata readers see them: its first
// and last 64 KiB, each read once, and a few more bounded reads for formats
// that point elsewhere (a media file's movie box after its data).
#pragma once

#include <cstdint>
#include <vector>

#include "storage/ByteSpan.h"

class IStorageDev;

namespace qm::raw {

class CarvedBytes {
public:
  static constexpr uint64_t kEndBytes = 65536;
  // Further reads a file may cost, in calls and in bytes.
  static constexpr int kMaxReads = 48;
  static constexpr uint64_t kMaxReadBytes = 4u << 20;

  CarvedBytes(IStorageDev* device, uint64_t startSector, uint64_t size);
  // Bytes at hand: tests and fuzzing.
  explicit CarvedBytes(ByteSpan bytes);

  uint64_t Size() const { return size_; }
  // The first min(length, 64 KiB) bytes (fewer at the file's end), read
  // again only when a longer part is asked for.
  ByteSpan First(uint64_t length);
  ByteSpan Head() { return First(kEndBytes); }
  // The last bytes, and the file offset where they begin.
  ByteSpan Tail(uint64_t* offset);
  // [offset, offset + length) of the file, from the head or tail where they
  // hold it; empty when outside the file, unreadable or over the budget.
  // Valid until the next call.
  ByteSpan Read(uint64_t offset, uint64_t length);

private:
  bool Load(uint64_t offset, uint64_t length, std::vector<uint8_t>* out);

  IStorageDev* device_ = nullptr;
  uint64_t startSector_ = 0;
  uint64_t size_ = 0;
  ByteSpan memory_;
  std::vector<uint8_t> head_, tail_, extra_;
  bool headFailed_ = false, tailRead_ = false;
  int reads_ = 0;
  uint64_t readBytes_ = 0;
};

}  // namespace qm::raw
