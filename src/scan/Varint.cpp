/*
 * Writes and reads the saved-scan encoding: unsigned and zigzag signed varints, raw bytes,
 * length-prefixed narrow and wide texts, and doubles as eight little-endian bytes. The reader
 * moves one offset forward through its span and checks each read against the end.
 */
#include "scan/Varint.h"

#include <algorithm>
#include <cstring>

namespace qm {

void VarintWriter::U(uint64_t value) {
  // Low seven bits first, high bit set while more follow: 300 becomes 0xAC 0x02.
  while (value >= 0x80) {
    out_.push_back(static_cast<uint8_t>(value | 0x80));
    value >>= 7;
  }
  out_.push_back(static_cast<uint8_t>(value));
}

void VarintWriter::S(int64_t value) {
  // Zigzag: 0, -1, 1, -2 map to 0, 1, 2, 3; the shift by 63 spreads the sign bit.
  U((static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63));
}

void VarintWriter::Bytes(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  out_.insert(out_.end(), p, p + size);
}

void VarintWriter::Text(const std::string& text) {
  U(text.size());
  Bytes(text.data(), text.size());
}

void VarintWriter::WideText(const std::wstring& text) {
  U(text.size());
  for (wchar_t c : text) U(static_cast<uint32_t>(c));
}

void VarintWriter::F64(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  // Byte order fixed to little-endian, whatever the host's.
  for (int i = 0; i < 8; ++i) out_.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

bool VarintReader::U(uint64_t* out) {
  uint64_t value = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    uint8_t byte = 0;
    if (!bytes_.U8(offset_, &byte)) return false;
    // The tenth byte may only carry the top bit.
    if (shift == 63 && byte > 1) return false;
    // The offset moves per byte, so a failure midway leaves it past the bytes read.
    ++offset_;
    value |= static_cast<uint64_t>(byte & 0x7F) << shift;
    if (!(byte & 0x80)) {
      *out = value;
      return true;
    }
  }
  return false;
}

bool VarintReader::S(int64_t* out) {
  uint64_t u = 0;
  if (!U(&u)) return false;
  *out = static_cast<int64_t>((u >> 1) ^ (~(u & 1) + 1));
  return true;
}

bool VarintReader::Bounded(uint64_t limit, uint64_t* out) {
  uint64_t v = 0;
  if (!U(&v) || v > limit) return false;
  *out = v;
  return true;
}

bool VarintReader::Bytes(size_t size, ByteSpan* out) {
  if (!bytes_.Has(offset_, size)) return false;
  *out = bytes_.Slice(offset_, size);
  offset_ += size;
  return true;
}

bool VarintReader::Text(size_t maxLength, std::string* out) {
  uint64_t length = 0;
  ByteSpan text;
  if (!Bounded(maxLength, &length) || !Bytes(static_cast<size_t>(length), &text)) return false;
  out->assign(reinterpret_cast<const char*>(text.data()), text.size());
  return true;
}

bool VarintReader::WideText(size_t maxLength, std::wstring* out) {
  uint64_t length = 0;
  // Every character takes at least one byte.
  if (!Bounded(std::min<uint64_t>(maxLength, Remaining()), &length)) return false;
  std::wstring text;
  // The length was bounded by the remaining bytes, so this reservation stays within the span's
  // size.
  text.reserve(static_cast<size_t>(length));
  for (uint64_t i = 0; i < length; ++i) {
    uint64_t c = 0;
    if (!Bounded(0xFFFFFFFFu, &c)) return false;
    text.push_back(static_cast<wchar_t>(static_cast<uint32_t>(c)));
  }
  *out = std::move(text);
  return true;
}

bool VarintReader::F64(double* out) {
  uint64_t bits = 0;
  if (!bytes_.Le64(offset_, &bits)) return false;
  offset_ += 8;
  std::memcpy(out, &bits, sizeof bits);
  return true;
}

}  // namespace qm
