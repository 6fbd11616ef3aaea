// Variable-length integers (LEB128, seven bits a byte) for the saved-scan
// format: most numbers of a tree are small, and a saved scan should stay
// small. The reader checks every byte against the end of its span.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "storage/ByteSpan.h"

namespace qm {

class VarintWriter {
public:
  void U(uint64_t value);
  // Signed values zigzag-encoded, so small negatives stay short.
  void S(int64_t value);
  void Bytes(const void* data, size_t size);
  // Length, then the bytes.
  void Text(const std::string& text);
  // Length, then each character as a number: exact for any wide text,
  // whatever its encoding on the disk it came from.
  void WideText(const std::wstring& text);
  void F64(double value);

  std::vector<uint8_t>& Buffer() { return out_; }

private:
  std::vector<uint8_t> out_;
};

class VarintReader {
public:
  explicit VarintReader(ByteSpan bytes) : bytes_(bytes) {}

  // False, leaving *out untouched, past the end or on a number wider than
  // 64 bits.
  bool U(uint64_t* out);
  bool S(int64_t* out);
  // A number that must not exceed limit.
  bool Bounded(uint64_t limit, uint64_t* out);
  bool Bytes(size_t size, ByteSpan* out);
  bool Text(size_t maxLength, std::string* out);
  bool WideText(size_t maxLength, std::wstring* out);
  bool F64(double* out);

  size_t Remaining() const { return bytes_.size() - offset_; }
  bool AtEnd() const { return offset_ == bytes_.size(); }

private:
  ByteSpan bytes_;
  size_t offset_ = 0;
};

}  // namespace qm
